/*
 * Loads and saves four kinds of configuration list through the comma-separated value format. Each
 * reader opens its file with openList() and pulls values from the resulting FieldReader until the
 * data ends, trimming and filtering records on the way. Each writer drops placeholder rows and
 * hands the rest to writeRows(). The number and order of values per record must agree between a
 * list's reader and its writer, because the files carry no field names.
 */
#include "config/list_files.h"

#include <QStringList>

#include "config/field_reader.h"
#include "config/text_file.h"
#include "platform/files.h"

namespace vpub {

namespace {

const QString kInputPastEnd = QStringLiteral("Input past end of file");

// The file's values, or the failure to report: an inaccessible file reports no description.
std::optional<FieldReader> openList(const QString& path, ReadResult& failure) {
    if (!fnFileAccessible(path)) {
        failure = ReadResult::failure();
        return std::nullopt;
    }
    QString why;
    const auto text = readTextFile(path, &why);
    if (!text) {
        failure = ReadResult::failure(path + QStringLiteral(": ") + why);
        return std::nullopt;
    }
    return FieldReader(*text);
}

ReadResult pastEnd(const QString& path) {
    return ReadResult::failure(path + QStringLiteral(": ") + kInputPastEnd);
}

bool isUnknown(const QString& value) {
    return value.compare(QLatin1String("UNKNOWN"), Qt::CaseInsensitive) == 0;
}

// Writes one line per row; a row that cannot be written fails the whole file.
bool writeRows(const QString& path, const QList<QStringList>& rows) {
    // All rows are turned into text before the file is touched, so a row that cannot be written
    // leaves the existing file as it was.
    QStringList lines;
    for (const QStringList& row : rows) {
        const auto line = fieldLine(row);
        if (!line) return false;
        lines << *line;
    }
    return writeTextLines(path, lines, true);
}

}  // namespace

ReadResult subReadFieldMaps(const QString& path, FieldMapList& list) {
    // Cleared before the file is opened, so after a failed open the caller holds an empty list and
    // not the old rows.
    list.clear();
    ReadResult failure;
    auto reader = openList(path, failure);
    if (!reader) return failure;
    // Records are counted in values, not lines: "A,B" followed by a line "C,D,E" gives the rows
    // A,B,C and D,E with an empty default.
    while (!reader->atEnd()) {
        // Values missing at the end of the file read as empty.
        FieldMap row;
        row.SourceField = trimBlanks(reader->next().value_or(QString()));
        row.PublishField = trimBlanks(reader->next().value_or(QString()));
        // Not trimmed, unlike the two field names: blanks after a default value, or inside its
        // quotes, are part of it.
        row.DefaultValue = reader->next().value_or(QString());
        if (!row.SourceField.isEmpty()) list.append(row);
    }
    return ReadResult::success();
}

ReadResult subReadSelections(const QString& path, SelectionList& list) {
    list.clear();
    ReadResult failure;
    auto reader = openList(path, failure);
    if (!reader) return failure;
    QString previous;
    // An empty value is still a value here; the loop ends just when next() has no data left.
    while (const auto value = reader->next()) {
        const QString upper = value->toUpper();
        // Compares with the last appended entry alone, so a, A, b, a becomes a, b, a. As previous
        // starts empty, leading empty values count as repeats.
        if (upper == previous) continue;
        list.append(*value);
        previous = upper;
    }
    return ReadResult::success();
}

ReadResult subReadFileTypes(const QString& path, FileTypeList& list) {
    list.clear();
    ReadResult failure;
    auto reader = openList(path, failure);
    if (!reader) return failure;
    while (!reader->atEnd()) {
        QString values[4];
        for (QString& value : values) {
            const auto read = reader->next();
            // Unlike the field and path maps, a file type must have all four values. An empty line
            // supplies one of them, so a stray one inside the file shifts the records after it.
            if (!read) return pastEnd(path);
            value = *read;
        }
        // Blanks around a value are not part of it (".pdf " would name the file "P1.PDF ").
        const FileTypeRule row{trimBlanks(values[0]), trimBlanks(values[1]), trimBlanks(values[2]),
                               trimBlanks(values[3])};
        // The test comes after all four values are read, so a skipped record does not put the next
        // one out of step.
        if (!row.FileExt.isEmpty()) list.append(row);
    }
    return ReadResult::success();
}

ReadResult subReadPathMaps(const QString& path, PathMapList& list) {
    list.clear();
    ReadResult failure;
    auto reader = openList(path, failure);
    if (!reader) return failure;
    while (!reader->atEnd()) {
        PathMap row;
        row.WindowsPrefix = trimBlanks(reader->next().value_or(QString()));
        row.LocalFolder = trimBlanks(reader->next().value_or(QString()));
        if (!row.WindowsPrefix.isEmpty()) list.append(row);
    }
    return ReadResult::success();
}

bool isUnfilledFieldMap(const FieldMap& map) {
    return isUnknown(map.SourceField) || isUnknown(map.PublishField);
}

bool subSaveFieldMaps(const FieldMapList& list, const QString& path) {
    QList<QStringList> rows;
    // All three values are written even when empty, which keeps the reader in step: a row without
    // a default ends in a comma and reads back as three values.
    for (const FieldMap& m : list)
        if (!isUnfilledFieldMap(m))
            rows << QStringList{m.SourceField, m.PublishField, m.DefaultValue};
    return writeRows(path, rows);
}

bool subSaveSelections(const SelectionList& list, const QString& path) {
    QList<QStringList> rows;
    // Each rule is a row of one value, so a rule holding a comma is quoted and comes back as one
    // entry.
    for (const SelectionRule& rule : list)
        if (!isUnknown(rule)) rows << QStringList{rule};
    return writeRows(path, rows);
}

bool subSaveFileTypes(const FileTypeList& list, const QString& path) {
    QList<QStringList> rows;
    // Only the first two values can mark a row as a placeholder; "UNKNOWN" as export extension or
    // compress type is saved like other text.
    for (const FileTypeRule& t : list)
        if (!isUnknown(t.FileExt) && !isUnknown(t.ExportUtility))
            rows << QStringList{t.FileExt, t.ExportUtility, t.ExportExt, t.CompressType};
    return writeRows(path, rows);
}

bool subSavePathMaps(const PathMapList& list, const QString& path) {
    QList<QStringList> rows;
    for (const PathMap& m : list)
        if (!isUnknown(m.WindowsPrefix) && !isUnknown(m.LocalFolder))
            rows << QStringList{m.WindowsPrefix, m.LocalFolder};
    return writeRows(path, rows);
}

}  // namespace vpub
