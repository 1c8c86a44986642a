#pragma once

#include <QString>

#include "config/file_types.h"

namespace vpub {

// Why the file cannot be a PostScript job, or "" when it can: it must be readable, not empty,
// begin with "%!", and, when it claims to follow the document structuring conventions
// ("%!PS-Adobe-"), end with its "%%EOF" line (a file cut short loses it).
QString fnCheckPostScript(const QString& path);

// Whether the file is a PDF file (it begins with "%PDF-").
bool fnIsPdfFile(const QString& path);

// Why the file cannot be the distiller's input, or "": a PDF file must end with its "%%EOF"
// line; anything else must pass fnCheckPostScript.
QString fnCheckDistillerInput(const QString& path);

// Why the file cannot be a document of that kind, or "" when it may be one. The office suite
// prints nearly anything it is given (an image as a picture, random bytes as text), so a file is
// refused when it is empty, when it is an image, a PDF or PostScript, when it is binary without
// being a compound file or a ZIP package, or when such a container (or an RTF file) is cut short.
// Text files (HTML, XML, CSV, plain text) pass: the office applications open them too. A
// package protected by a password (OpenDocument, or an Office package in its encrypted
// compound file) is refused too: a batch run has nobody to type the password.
QString fnCheckOfficeDocument(const QString& path, OfficeKind kind);

}  // namespace vpub
