/*
 * Checks the reading and saving of three comma-separated list files: field maps, selections and
 * file types. Most tests write bytes into a fresh temporary folder, read them into a list and
 * compare it in a flattened text form; the save tests compare the exact bytes written or read them
 * back. The three formats share quoting and line ends but differ in what they trim, skip and
 * accept at the end of the file, and the cases pin those differences down.
 */
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include "config/file_types.h"
#include "config/list_files.h"
#include "support/temp_dir.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// Flattens each row to one string, so that a failed comparison prints readable rows. An empty
// default still leaves its bar, as in "DWGNO|DOCNO|".
QStringList sources(const FieldMapList& list) {
    QStringList out;
    for (const FieldMap& m : list)
        out << m.SourceField + QLatin1Char('|') + m.PublishField + QLatin1Char('|') +
                   m.DefaultValue;
    return out;
}

QStringList rows(const FileTypeList& list) {
    QStringList out;
    for (const FileTypeRule& t : list)
        out << QStringList{t.FileExt, t.ExportUtility, t.ExportExt, t.CompressType}.join(
            QLatin1Char('|'));
    return out;
}

}  // namespace

TEST(ReadFieldMaps, RecordsTrimmingAndSkips) {
    struct Case {
        const char* name;
        QByteArray file;
        QStringList expected;
    };
    // A record is three values, not a line. In the short-line case the third value of
    // "DWGNO,DOCNO" is the "d" of the next line, and TITLE then starts a new record. When the file
    // ends too early, the missing default is empty. Trimming takes both ends of the names but only
    // the leading blanks of the default: "  x  " becomes "x  ". In Windows-1252 the bytes C4 and
    // B0 are Ä and °.
    const Case cases[] = {
        {"plain rows",
         "DWGNO,DOCNO,\r\nTITLE,DOCTITLE,none\r\n",
         {"DWGNO|DOCNO|", "TITLE|DOCTITLE|none"}},
        {"names trimmed, default kept", "  DWGNO  , DOCNO ,  x  \r\n", {"DWGNO|DOCNO|x  "}},
        {"quoted default with comma", "REV,REVISION,\"A, B\"\r\n", {"REV|REVISION|A, B"}},
        {"empty source skipped", ",DOCNO,x\r\nDWGNO,DOCNO,y\r\n", {"DWGNO|DOCNO|y"}},
        {"short line takes values from the next",
         "DWGNO,DOCNO\r\nd\r\nTITLE,T,\r\n",
         {"DWGNO|DOCNO|d", "TITLE|T|"}},
        {"last record short", "DWGNO,DOCNO,d\r\nTITLE,T", {"DWGNO|DOCNO|d", "TITLE|T|"}},
        {"LF and Windows-1252", "M\xC4SS,MASS,\xB0\n", {QStringLiteral(u"MÄSS|MASS|°")}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The list starts with an old row to show that reading replaces the content instead of
        // adding to it.
        FieldMapList list{{QStringLiteral("old"), QStringLiteral("old"), {}}};
        const ReadResult r =
            subReadFieldMaps(dir.write(QStringLiteral("VpubMap.Ini"), c.file), list);
        EXPECT_TRUE(r.ok) << c.name;
        EXPECT_EQ(sources(list), c.expected) << c.name;
    }
}

TEST(ReadSelections, RepeatsCollapseLetterCaseIgnored) {
    struct Case {
        const char* name;
        QByteArray file;
        QStringList expected;
    };
    // Only neighbouring repeats collapse, and the first spelling stays: in A, a, B, A the "a"
    // goes, but the last A is kept because B stands between. The unquoted entry is split at its
    // comma, and its second half loses the leading blank.
    const Case cases[] = {
        {"A a B A", "A\r\na\r\nB\r\nA\r\n", {"A", "B", "A"}},
        {"empty values before the first entry", "\r\n\r\n[X]='1'\r\n", {"[X]='1'"}},
        {"comma splits an unquoted entry", "[T]='a, b'\r\n", {"[T]='a", "b'"}},
        {"quoted entry keeps its comma", "\"[T]='a, b'\"\r\n", {"[T]='a, b'"}},
        {"case kept", "[App]='Cad'\r\n[APP]='CAD'\r\n", {"[App]='Cad'"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SelectionList list{QStringLiteral("old")};
        const ReadResult r =
            subReadSelections(dir.write(QStringLiteral("VpubSelect.Ini"), c.file), list);
        EXPECT_TRUE(r.ok) << c.name;
        EXPECT_EQ(list, c.expected) << c.name;
    }
}

TEST(ReadFileTypes, RowsAndTheLookup) {
    TempDir dir;
    FileTypeList list;
    // The second record has no extension and is skipped, so three rows remain. The two rows for
    // the same extension in different letter case both stay in the list.
    const QString path = dir.write(QStringLiteral("VpubExt.Ini"),
                                   ".DWG,ZUZAVIZAR,.PDF,NONE\r\n"
                                   ",DISTILLER,.PDF,NONE\r\n"
                                   " .DOC , DISTILLER ,.PDF,ZIP\r\n"
                                   ".dwg,ZUZAVIZAR,.TIF,CONVERTED\r\n");
    ASSERT_TRUE(subReadFileTypes(path, list).ok);
    EXPECT_EQ(rows(list), (QStringList{".DWG|ZUZAVIZAR|.PDF|NONE", ".DOC|DISTILLER|.PDF|ZIP",
                                       ".dwg|ZUZAVIZAR|.TIF|CONVERTED"}));
    // Letter case is ignored and the last match wins: rows 1 and 3 both fit .DWG, and the result
    // is 3, counted from 1. A caller that indexes the list must subtract 1 and handle -1 first.
    // The dot is part of the extension, so "DWG" finds nothing.
    EXPECT_EQ(fnFindFileType(QStringLiteral(".DWG"), list), 3);
    EXPECT_EQ(fnFindFileType(QStringLiteral("DWG"), list), -1);
}

TEST(ReadFileTypes, BlanksAroundEveryValueAreDropped) {
    TempDir dir;
    FileTypeList list;
    // Covers spaces and tabs on both sides, and blanks inside quotes, which are dropped too. This
    // differs from the default value of a field map, whose trailing blanks are kept.
    const QString path = dir.write(QStringLiteral("VpubExt.Ini"),
                                   ".GIF,ZUZAVIZAR,.pdf ,NONE\r\n"
                                   ".TIF, ZUZAVIZAR\t,\t.TIF\t, CONVERTED \r\n"
                                   "\".EPS \",ZUZAVIZAR,\" .JPG\",\" ZIP\"\r\n");
    ASSERT_TRUE(subReadFileTypes(path, list).ok);
    EXPECT_EQ(rows(list), (QStringList{".GIF|ZUZAVIZAR|.pdf|NONE", ".TIF|ZUZAVIZAR|.TIF|CONVERTED",
                                       ".EPS|ZUZAVIZAR|.JPG|ZIP"}));
}

TEST(ReadFileTypes, ShortLastRecordStopsWithAnError) {
    TempDir dir;
    FileTypeList list;
    const QString path =
        dir.write(QStringLiteral("VpubExt.Ini"), ".DWG,ZUZAVIZAR,.PDF,NONE\r\n.DOC,DISTILLER\r\n");
    // A file type needs all four values, and the last record has two. Unlike a field map, it is
    // not filled up with empty values: the read fails with a message, and the complete rows before
    // it stay in the list.
    const ReadResult r = subReadFileTypes(path, list);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("past end"))) << qPrintable(r.error);
    EXPECT_EQ(rows(list), QStringList{".DWG|ZUZAVIZAR|.PDF|NONE"});
}

TEST(ReadLists, MissingFileEmptiesTheList) {
    TempDir dir;
    const QString missing = dir.file(QStringLiteral("none.ini"));
    FieldMapList maps{{QStringLiteral("a"), QStringLiteral("b"), {}}};
    SelectionList selections{QStringLiteral("a")};
    FileTypeList types{{QStringLiteral(".A"), {}, {}, {}}};
    const ReadResult results[] = {subReadFieldMaps(missing, maps),
                                  subReadSelections(missing, selections),
                                  subReadFileTypes(missing, types)};
    // A missing file is reported as not ok with an empty error text, which sets it apart from a
    // broken file, where the text is filled. The old entries must still go, so that no stale list
    // remains in use.
    for (const ReadResult& r : results) {
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.isEmpty());
    }
    EXPECT_TRUE(maps.isEmpty());
    EXPECT_TRUE(selections.isEmpty());
    EXPECT_TRUE(types.isEmpty());
}

TEST(SaveLists, ExactLinesAndUnknownRowsDropped) {
    TempDir dir;
    const QString mapPath = dir.file(QStringLiteral("INIFILES/VpubMap.Ini"));
    // A row is dropped when its source or publish field is "unknown" in any letter case. The
    // default value is not tested, so the TITLE row is saved with UNKNOWN as its default.
    const FieldMapList maps{
        {QStringLiteral("DWGNO"), QStringLiteral("DOCNO"), {}},
        {QStringLiteral("UNKNOWN"), QStringLiteral("UNKNOWN"), {}},
        {QStringLiteral("unknown"), QStringLiteral("X"), QStringLiteral("d")},
        {QStringLiteral("REV"), QStringLiteral("Unknown"), {}},
        {QStringLiteral("TITLE"), QStringLiteral("T"), QStringLiteral("UNKNOWN")}};
    ASSERT_TRUE(subSaveFieldMaps(maps, mapPath));  // creates the missing folder
    EXPECT_EQ(TempDir::read(mapPath), QByteArray("DWGNO,DOCNO,\r\nTITLE,T,UNKNOWN\r\n"));

    const QString extPath = dir.file(QStringLiteral("VpubExt.Ini"));
    // Here the export utility decides: the .DOC row is dropped for its "unknown".
    const FileTypeList types{{".XXX", "ZUZAVIZAR", ".PDF", "NONE"},
                             {".DOC", "unknown", ".PDF", "NONE"},
                             {".TIF", "ZUZAVIZAR", ".JPG", "ORIGINAL"}};
    ASSERT_TRUE(subSaveFileTypes(types, extPath));
    EXPECT_EQ(TempDir::read(extPath),
              QByteArray(".XXX,ZUZAVIZAR,.PDF,NONE\r\n.TIF,ZUZAVIZAR,.JPG,ORIGINAL\r\n"));

    const QString selPath = dir.file(QStringLiteral("VpubSelect.Ini"));
    ASSERT_TRUE(subSaveSelections({"[A]='1'", "Unknown", "[B]='2'"}, selPath));
    EXPECT_EQ(TempDir::read(selPath), QByteArray("[A]='1'\r\n[B]='2'\r\n"));
    // Saving an empty list must truncate the file, not leave the two earlier lines in it.
    ASSERT_TRUE(subSaveSelections({}, selPath));
    EXPECT_EQ(TempDir::read(selPath), QByteArray());
}

TEST(SaveLists, ValuesWithCommasSurviveSaveAndReadAgain) {
    TempDir dir;
    const QString mapPath = dir.file(QStringLiteral("VpubMap.Ini"));
    // Only the value with a comma is written in quotes; "-" stays bare, so plain files keep their
    // simple form.
    const FieldMapList maps{
        {QStringLiteral("TITLE"), QStringLiteral("DOCTITLE"), QStringLiteral("Untitled, draft")},
        {QStringLiteral("DWGNO"), QStringLiteral("DOCNO"), QStringLiteral("-")}};
    ASSERT_TRUE(subSaveFieldMaps(maps, mapPath));
    EXPECT_EQ(TempDir::read(mapPath),
              QByteArray("TITLE,DOCTITLE,\"Untitled, draft\"\r\nDWGNO,DOCNO,-\r\n"));
    FieldMapList mapsBack;
    ASSERT_TRUE(subReadFieldMaps(mapPath, mapsBack).ok);
    EXPECT_EQ(sources(mapsBack), sources(maps));

    const QString selPath = dir.file(QStringLiteral("VpubSelect.Ini"));
    // Without quotes this rule would come back as two entries, "[TITLE]='PUMP" and "MAIN'".
    const SelectionList rules{QStringLiteral("[TITLE]='PUMP, MAIN'"), QStringLiteral("[A]='1'")};
    ASSERT_TRUE(subSaveSelections(rules, selPath));
    SelectionList rulesBack;
    ASSERT_TRUE(subReadSelections(selPath, rulesBack).ok);
    EXPECT_EQ(rulesBack, rules);
    // A second save gives the same file.
    const QByteArray first = TempDir::read(selPath);
    ASSERT_TRUE(subSaveSelections(rulesBack, selPath));
    EXPECT_EQ(TempDir::read(selPath), first);

    const QString extPath = dir.file(QStringLiteral("VpubExt.Ini"));
    const FileTypeList types{{".DWG", "ZUZAVIZAR", ".PDF", "NONE,ZIP"}};
    ASSERT_TRUE(subSaveFileTypes(types, extPath));
    FileTypeList typesBack;
    ASSERT_TRUE(subReadFileTypes(extPath, typesBack).ok);
    EXPECT_EQ(rows(typesBack), rows(types));
}

TEST(SaveLists, ValueTheFormatCannotCarryFailsAndKeepsTheFile) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("VpubSelect.Ini"), "[A]='1'\r\n");
    // This value holds both a comma, which calls for quotes, and a quote mark of its own. The
    // valid entry before it must not reach the disk either: the file still has '1', not '2', after
    // the failed save.
    EXPECT_FALSE(subSaveSelections({"[A]='2'", "[TITLE]='6\" PIPE, FLANGED'"}, path));
    EXPECT_FALSE(subSaveSelections({"[A]='two\r\nlines'"}, path));
    EXPECT_EQ(TempDir::read(path), QByteArray("[A]='1'\r\n"));
}

TEST(SaveLists, UnwritablePathFails) {
    TempDir dir;
    // A plain file stands where the folder would have to be, so the folder can't be created.
    const QString blocker = dir.write(QStringLiteral("file"), "x");
    EXPECT_FALSE(subSaveFieldMaps({}, blocker + QStringLiteral("/VpubMap.Ini")));
    EXPECT_FALSE(subSaveFileTypes({}, dir.path()));  // a folder, not a file
}

TEST(ReadLists, LongFilesAndJunk) {
    TempDir dir;
    // More rows than a 16-bit counter holds.
    QByteArray many;
    for (int i = 0; i < 40000; ++i) many += "[N]='" + QByteArray::number(i) + "'\r\n";
    SelectionList selections;
    ASSERT_TRUE(subReadSelections(dir.write(QStringLiteral("many.ini"), many), selections).ok);
    // The numbers make neighbours differ, so no row is collapsed as a repeat and the count must be
    // exact.
    ASSERT_EQ(selections.size(), 40000);
    EXPECT_EQ(selections.last(), QStringLiteral("[N]='39999'"));

    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    QByteArray junk(100000, '\0');
    for (char& b : junk) b = static_cast<char>(random.bounded(256));
    const QByteArray inputs[] = {junk,
                                 QByteArray(5000, '\0'),
                                 QByteArray(100000, ','),
                                 QByteArray(100000, '"'),
                                 "\"",
                                 "\r",
                                 "\n\n\n"};
    for (const QByteArray& bytes : inputs) {
        const QString path = dir.write(QStringLiteral("junk.ini"), bytes);
        FieldMapList maps;
        // Field maps and selections must accept any bytes, since a short last record is no error
        // there.
        EXPECT_TRUE(subReadFieldMaps(path, maps).ok);
        SelectionList rules;
        EXPECT_TRUE(subReadSelections(path, rules).ok);
        for (const QString& rule : rules) EXPECT_FALSE(rule.contains(QLatin1Char('\n')));
        FileTypeList types;
        const ReadResult r = subReadFileTypes(path, types);
        // File types may stop at an incomplete record, but then must say why; an empty text would
        // look like a missing file.
        EXPECT_TRUE(r.ok || !r.error.isEmpty());
        for (const FileTypeRule& t : types) EXPECT_FALSE(t.FileExt.isEmpty());
    }
}
