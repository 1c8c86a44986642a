/*
 * Reads a document's leading bytes to tell which container it is, then looks for signs of
 * truncation and of password protection in that container's own tables. The helpers share one open
 * QFile and each seeks before it reads, so none depends on where the last one stopped.
 * Completeness is tested before encryption, so a cut file is reported as incomplete and not
 * searched for a password. An empty result accepts the document.
 */
#include <QFile>
#include <QtEndian>

#include "export/document_check.h"
#include "platform/paths.h"

namespace vpub {

namespace {

constexpr char kCompoundSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr quint32 kFreeSector = 0xFFFFFFFFu;
constexpr qint64 kSniffBytes = 65536;

quint32 u32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// A compound file (the binary .doc and .xls format) is cut short when its allocation table
// uses sectors beyond the end of the file.
bool compoundFileComplete(QFile& file) {
    file.seek(0);
    const QByteArray header = file.read(512);
    if (header.size() < 512) return false;
    const quint16 shift = qFromLittleEndian<quint16>(header.constData() + 0x1E);
    // Sectors are 512 or 4096 bytes; any other shift means a damaged header, and refusing it here
    // keeps the divisions and offsets below sensible.
    if (shift != 9 && shift != 12) return false;
    const qint64 sectorSize = qint64(1) << shift;
    // Division drops a partial last sector, so it counts as absent: 5120 bytes with 512-byte
    // sectors give 9, numbered 0 to 8.
    const qint64 sectors = file.size() / sectorSize - 1;  // the header fills sector "-1"
    // The header has room for 109 table sector numbers; the last starts at 76 + 4 * 108 = 508, so
    // the limit keeps every read inside the 512 bytes.
    const quint32 fatSectors = qMin<quint32>(u32(header, 0x2C), 109);
    // Starts from the first directory sector, which has to lie within the file as well; -1 stands
    // for none.
    qint64 highestUsed = u32(header, 0x30) == kFreeSector ? -1 : u32(header, 0x30);
    for (quint32 i = 0; i < fatSectors; ++i) {
        const quint32 fatSector = u32(header, 0x4C + 4 * i);
        // Checked before the seek, because a table sector past the end already proves the file was
        // cut.
        if (fatSector >= sectors) return false;
        file.seek((fatSector + 1) * sectorSize);
        const QByteArray fat = file.read(sectorSize);
        // Entry e / 4 of table sector i describes sector i * (sectorSize / 4) + e / 4: with
        // 512-byte sectors, i = 1 and e = 8 give sector 130, which needs at least 131 sectors in
        // the file.
        for (qsizetype e = 0; e + 4 <= fat.size(); e += 4)
            if (u32(fat, e) != kFreeSector)
                highestUsed = qMax<qint64>(highestUsed, qint64(i) * (sectorSize / 4) + e / 4);
    }
    return highestUsed < sectors;
}

// A ZIP package (.docx, .xlsx, .odt, .ods) ends with its central directory's end record.
bool zipComplete(QFile& file) {
    // The end record takes 22 bytes and may be followed by a comment of up to 65535, so it must
    // start within the last 65557 bytes.
    const qint64 tailSize = qMin<qint64>(file.size(), 65557);
    file.seek(file.size() - tailSize);
    const QByteArray tail = file.read(tailSize);
    const qsizetype end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > tail.size()) return false;
    const qint64 endPos = file.size() - tailSize + end;
    // The directory's size plus its offset may not pass the end record: 300 bytes at offset 1000
    // need the record at 1300 or later. Widening to 64 bits first keeps the sum from wrapping.
    return qint64(u32(tail, end + 12)) + u32(tail, end + 16) <= endPos;
}

// An Office package protected by a password is a compound file that holds the encrypted
// package in a stream of that name, beside the encryption's description; the root storage's
// entries come first in the first directory sector.
bool compoundFileEncrypted(QFile& file) {
    file.seek(0);
    const QByteArray header = file.read(512);
    const quint16 shift = qFromLittleEndian<quint16>(header.constData() + 0x1E);
    if (header.size() < 512 || (shift != 9 && shift != 12)) return false;
    const qint64 sectorSize = qint64(1) << shift;
    file.seek((qint64(u32(header, 0x30)) + 1) * sectorSize);
    const QByteArray directory = file.read(sectorSize);
    const QString name = QStringLiteral("EncryptedPackage");
    // Directory entries store names as UTF-16, so the search compares raw bytes, 32 for these 16
    // characters.
    const QByteArray utf16(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
    return directory.contains(utf16);
}

// An OpenDocument package protected by a password keeps its content encrypted: the entry
// "content.xml" is stored as it is (it would otherwise be compressed) and does not begin as XML.
bool openDocumentEncrypted(QFile& file) {
    const qint64 tailSize = qMin<qint64>(file.size(), 65557);
    file.seek(file.size() - tailSize);
    const QByteArray tail = file.read(tailSize);
    const qsizetype end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > tail.size()) return false;
    file.seek(u32(tail, end + 16));
    const QByteArray directory = file.read(u32(tail, end + 12));
    // Each entry has 46 fixed bytes, then a name, extra field and comment of varying length; the
    // condition ensures the fixed part is readable before its fields are used.
    for (qsizetype at = 0; at + 46 <= directory.size();) {
        if (u32(directory, at) != 0x02014b50u) return false;
        const quint16 method = qFromLittleEndian<quint16>(directory.constData() + at + 10);
        const quint16 nameLength = qFromLittleEndian<quint16>(directory.constData() + at + 28);
        const quint16 extraLength = qFromLittleEndian<quint16>(directory.constData() + at + 30);
        const quint16 commentLength = qFromLittleEndian<quint16>(directory.constData() + at + 32);
        if (directory.mid(at + 46, nameLength) == "content.xml") {
            if (method != 0) return false;
            file.seek(u32(directory, at + 42));
            const QByteArray local = file.read(30);
            if (local.size() < 30 || u32(local, 0) != 0x04034b50u) return false;
            // The lengths come from the local header because its extra field can differ from the
            // directory's. With the header at 100, an 11-byte name and no extra field, the data
            // starts at 141.
            file.seek(u32(directory, at + 42) + 30 +
                      qFromLittleEndian<quint16>(local.constData() + 26) +
                      qFromLittleEndian<quint16>(local.constData() + 28));
            const QByteArray start = file.read(5).trimmed();
            // Empty content, or content that opens with a UTF-8 byte order mark, counts as
            // unencrypted.
            return !start.isEmpty() && !start.startsWith('<') && !start.startsWith("\xEF\xBB\xBF");
        }
        at += 46 + nameLength + extraLength + commentLength;
    }
    // Packages without that entry, such as .docx, end here and count as unlocked.
    return false;
}

bool rtfComplete(QFile& file) {
    const qint64 tailSize = qMin<qint64>(file.size(), 1024);
    file.seek(file.size() - tailSize);
    QByteArray tail = file.read(tailSize);
    // Trailing NULs and white space are dropped so that the brace closing the outermost group
    // comes last.
    while (!tail.isEmpty() && (tail.back() == '\0' || QChar::isSpace(uchar(tail.back()))))
        tail.chop(1);
    return tail.endsWith('}');
}

bool isForeignFormat(const QByteArray& head) {
    // The last two signatures contain a NUL, so their length is given explicitly; as plain
    // literals they would end at it.
    static const QList<QByteArray> signatures = {"%PDF-",
                                                 "%!",
                                                 "\x89PNG",
                                                 "\xFF\xD8\xFF",
                                                 "GIF8",
                                                 QByteArray("II*\0", 4),
                                                 QByteArray("MM\0*", 4)};
    for (const QByteArray& s : signatures)
        if (head.startsWith(s)) return true;
    return false;
}

}  // namespace

QString fnCheckOfficeDocument(const QString& path, OfficeKind kind) {
    QFile file(toNativePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return QLatin1String("Unable to read ") + path + QLatin1String(": ") + file.errorString();
    const QByteArray head = file.read(kSniffBytes);
    if (head.isEmpty()) return QLatin1String("The document is empty: ") + path;
    const QString notKind = kind == OfficeKind::Word    ? QStringLiteral("Not a Word document: ")
                            : kind == OfficeKind::Excel ? QStringLiteral("Not an Excel workbook: ")
                                                        : QStringLiteral("Not a presentation: ");
    const QString cutShort = QLatin1String("The document is incomplete or damaged: ") + path;
    // Nobody is there to type a password: such a document fails at once, saying so.
    const QString locked = QLatin1String("The document is protected by a password: ") + path;
    // Containers are recognised before the NUL test below, which would otherwise refuse them as
    // binary. The kind only chooses the wording of a refusal.
    if (head.startsWith(kCompoundSignature)) {
        if (!compoundFileComplete(file)) return cutShort;
        return compoundFileEncrypted(file) ? locked : QString();
    }
    if (head.startsWith("PK\x03\x04")) {
        if (!zipComplete(file)) return cutShort;
        return openDocumentEncrypted(file) ? locked : QString();
    }
    if (head.startsWith("{\\rtf")) return rtfComplete(file) ? QString() : cutShort;
    // UTF-16 text has a NUL in every ASCII character, so a byte order mark exempts it from the
    // binary test.
    const bool utf16 = head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF");
    if (isForeignFormat(head) || (head.contains('\0') && !utf16)) return notKind + path;
    return {};
}

}  // namespace vpub
