#pragma once

#include <QString>

namespace vpub {

// The file names of a distiller job, the same whether a program of its own or the one kept
// running writes it.

// The name to give pdfwrite for the file at `path`: it reads "%d" and the like in its output name
// as a page-number pattern.
QString fnLiteralOutputName(const QString& path);

// A name beside the final PDF for the job to write (a partial file of this process, the
// orphans of killed runs in that folder removed first); it only takes the final name once the
// job succeeded, so a failed or stopped job never leaves a partial PDF under that name.
QString distillerPartialName(const QString& pdf);

// Whether `path` names such a partial file.
bool isDistillerPartialName(const QString& path);

}  // namespace vpub
