#pragma once

#include <QString>

#include "converter/job.h"

namespace vpub::converter {

enum class InputFormat { Tiff, Png, Jpeg, Bmp, Gif, Pdf, PostScript };
enum class OutputFormat { Pdf, Tiff, Jpeg };

// The input's format, from [EXTIN=] when given, else from the file's first bytes, else from its
// extension. Throws ConversionError when the file cannot be read or the format is not supported.
InputFormat detectInputFormat(const Job& job);

// The output's format from [EXTOUT=] when given, else from the output file's extension.
OutputFormat detectOutputFormat(const Job& job);

// ".TIF" for "/x/a.tif", "" without an extension.
QString upperExtension(const QString& path);

}  // namespace vpub::converter
