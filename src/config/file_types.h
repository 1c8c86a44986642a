#pragma once

#include <QStringList>
#include <optional>

#include "config/records.h"

namespace vpub {

// The position (from 1) of the file-type row whose extension equals `extension`, letter case
// ignored and the dot included; the last matching row wins; -1 when there is none.
int fnFindFileType(const QString& extension, const FileTypeList& fileTypes);

// The documents the Office route ("DISTILLER") prints, by the application that opens them.
enum class OfficeKind { Word, Excel, Presentation };

// The kind of Office document an extension (with its dot, letter case ignored) names, or
// std::nullopt when the Office route cannot print it: .DOC .RTF .DOCX .DOCM .DOTX .ODT .TXT are
// word-processor documents, .XLS .XLSX .XLSM .ODS .CSV workbooks, .PPT .PPTX .ODP
// presentations.
std::optional<OfficeKind> fnOfficeKind(const QString& extension);

// Every extension the Office route prints, in the order above.
QStringList fnOfficeExtensions();

// The extensions of the drawings and pictures the converter reads (TIFF, PNG, JPEG, BMP, GIF,
// PDF, PostScript).
QStringList fnConverterExtensions();

}  // namespace vpub
