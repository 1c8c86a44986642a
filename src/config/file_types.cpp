/*
 * Classifies files by extension, comparing whole strings with the dot and ignoring letter case.
 * fnFindFileType() searches the configured rows, while fnOfficeKind() and fnOfficeExtensions()
 * share one constant table, so an extension added there is both recognised and listed. The
 * converter's extensions are a separate fixed list.
 */
#include "config/file_types.h"

namespace vpub {

int fnFindFileType(const QString& extension, const FileTypeList& fileTypes) {
    int found = -1;
    for (qsizetype i = 0; i < fileTypes.size(); ++i)
        if (fileTypes[i].FileExt.compare(extension, Qt::CaseInsensitive) == 0)
            found = static_cast<int>(i + 1);
    return found;
}

namespace {

struct OfficeExtension {
    const char* extension;
    OfficeKind kind;
};

// Row order is the order fnOfficeExtensions() returns. Each entry needs its dot, as the lookup
// adds none.
constexpr OfficeExtension kOfficeExtensions[] = {
    {".DOC", OfficeKind::Word},         {".RTF", OfficeKind::Word},
    {".DOCX", OfficeKind::Word},        {".DOCM", OfficeKind::Word},
    {".DOTX", OfficeKind::Word},        {".ODT", OfficeKind::Word},
    {".TXT", OfficeKind::Word},         {".XLS", OfficeKind::Excel},
    {".XLSX", OfficeKind::Excel},       {".XLSM", OfficeKind::Excel},
    {".ODS", OfficeKind::Excel},        {".CSV", OfficeKind::Excel},
    {".PPT", OfficeKind::Presentation}, {".PPTX", OfficeKind::Presentation},
    {".ODP", OfficeKind::Presentation},
};

}  // namespace

std::optional<OfficeKind> fnOfficeKind(const QString& extension) {
    for (const OfficeExtension& e : kOfficeExtensions)
        if (extension.compare(QLatin1String(e.extension), Qt::CaseInsensitive) == 0) return e.kind;
    return std::nullopt;
}

QStringList fnOfficeExtensions() {
    QStringList out;
    for (const OfficeExtension& e : kOfficeExtensions) out << QLatin1String(e.extension);
    return out;
}

QStringList fnConverterExtensions() {
    return {QStringLiteral(".TIF"), QStringLiteral(".TIFF"), QStringLiteral(".PNG"),
            QStringLiteral(".JPG"), QStringLiteral(".JPEG"), QStringLiteral(".BMP"),
            QStringLiteral(".GIF"), QStringLiteral(".PDF"),  QStringLiteral(".PS"),
            QStringLiteral(".EPS")};
}

}  // namespace vpub
