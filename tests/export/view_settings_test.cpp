#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "export/export_context.h"
#include "export/px_xml.h"
#include "export/view_settings.h"
#include "platform/system_env.h"
#include "reporting/reporter.h"
#include "support/recording_messages.h"
#include "support/temp_dir.h"

using namespace vpub;
using vpub::test::TempDir;

namespace {

// Reports one drive type for every path, so a test can treat the temporary folder as a CD-ROM. The
// type must be set before ViewFileName is called, as the choice of folder depends on it.
struct DriveEnv : SystemEnv {
    DriveType type = DriveType::Fixed;
    DriveType driveType(const QString&) const override { return type; }
};

// The values go in unescaped, so a caller can also pass elements that value() would not build.
QByteArray settingsXml(const QByteArray& values) {
    return "<?xml version=\"1.0\"?>\n<ViewSettings>\n" + values + "</ViewSettings>\n";
}

// Field_Type is the only attribute, and therefore the first, which is where the reader looks for
// the type. The text is inserted as given, so callers must escape markup themselves.
QByteArray value(const char* name, const char* type, const QByteArray& text) {
    return QByteArray("  <") + name + " Field_Type=\"" + type + "\">" + text + "</" + name + ">\n";
}

// A document in "docs" with its view settings beside it; the central folder in "central".
struct ViewFixture {
    TempDir dir;
    // The reporter takes the address of drives and call is built from context, so each must be
    // declared after what it uses.
    DriveEnv drives;
    test::RecordingMessages messages;
    Reporter reporter{&drives};
    ExportContext context;
    ExportCall call{context};
    QString document;

    ViewFixture() {
        call.services.system = &drives;
        call.services.messages = &messages;
        call.services.reporter = &reporter;
        context.centralPath = dir.file(QStringLiteral("central"));
        QDir().mkpath(context.centralPath);
        // errorLog() reads from context.centralPath, so the reporter has to be given the same
        // folder.
        reporter.setCentralPath(context.centralPath);
        // The mixed case and the space in the name show up in the expected settings name, PLAN
        // 7.XML.
        document = dir.write(QStringLiteral("docs/Plan 7.dwg"), "drawing");
    }
    // One entry per logged line: lines end in CR LF, and skipping empty parts keeps the last line
    // end from counting as another entry.
    QStringList errorLog() const {
        const QByteArray log = TempDir::read(context.centralPath + QStringLiteral("/ErrorLog.txt"));
        return QString::fromUtf8(log).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

}  // namespace

TEST(ViewSettingsFile, BesideTheDocumentOnAFixedDisk) {
    ViewFixture f;
    clsRxViewSettings view(f.call);
    view.ViewFileName(f.document);
    // No settings file exists yet, so the name is formed from the document's name in upper case
    // with the extension XML.
    EXPECT_EQ(view.SettingsFileName, f.dir.file(QStringLiteral("docs/PLAN 7.XML")));
    view.ViewFileName(QString());  // changes nothing
    EXPECT_EQ(view.SettingsFileName, f.dir.file(QStringLiteral("docs/PLAN 7.XML")));
}

TEST(ViewSettingsFile, CentralViewSetForRemovableMedia) {
    // Settings cannot be counted on to be writable or to stay beside a document on such media, so
    // they belong in the central folder.
    for (DriveType type : {DriveType::CdRom, DriveType::Removable}) {
        ViewFixture f;
        f.drives.type = type;
        clsRxViewSettings view(f.call);
        view.ViewFileName(f.document);
        EXPECT_EQ(view.SettingsFileName,
                  f.context.centralPath + QStringLiteral("/ViewSet/PLAN 7.XML"));
        // The fixture makes only the central folder, so ViewSet must have been created while the
        // name was being worked out.
        EXPECT_TRUE(QFileInfo(f.context.centralPath + QStringLiteral("/ViewSet")).isDir());
    }
}

TEST(ViewSettingsFile, FoundWhateverLetterCaseTheViewerUsed) {
    ViewFixture f;
    // The name formed by default would be PLAN 7.XML, which a case-sensitive file system does not
    // match to this file. A rotation of 270 proves that it was found and read.
    f.dir.write(QStringLiteral("docs/plan 7.xml"), settingsXml(value("Rotation", "LONG", "270")));
    clsRxViewSettings view(f.call);
    view.ViewFileName(f.document);
    view.Read();
    EXPECT_EQ(view.Rotation(), 270);
}

TEST(ViewSettingsRead, AllValuesOfAFullFile) {
    ViewFixture f;
    // The texts test trimming and double escaping: the XML parser turns "&amp;amp;" into "&amp;",
    // and the decoding after it gives "&". Number texts may have a tail, so "1.5e-3 units" reads
    // as 0.0015.
    f.dir.write(
        QStringLiteral("docs/PLAN 7.XML"),
        settingsXml(value("MeasureUnit", "STRING", " mm ") +
                    value("CustomUnitName", "String", "feet &amp;amp; inches") +
                    value("Rotation", "LONG", "90") + value("MeasurePrecision", "INTEGER", "2") +
                    value("MeasureType", "LONG", "1") +
                    value("MeasureUseFileDPI", "BOOLEAN", "True") +
                    value("MeasureResolution", "DOUBLE", "0.25") +
                    value("Calibration", "DOUBLE", "1.5e-3 units")));
    clsRxViewSettings view(f.call);
    view.ViewFileName(f.document);
    EXPECT_EQ(view.Read(), 0);
    EXPECT_EQ(view.MeasureUnit, QStringLiteral("mm"));
    EXPECT_EQ(view.CustomUnitName, QStringLiteral("feet & inches"));
    EXPECT_EQ(view.Rotation(), 90);
    EXPECT_EQ(view.MeasurePrecision(), 2);
    EXPECT_EQ(view.MeasureType(), 1);
    // True is held as the number -1, not 1, so callers must not compare it with 1.
    EXPECT_EQ(view.MeasureUseFileDPI(), -1);
    EXPECT_DOUBLE_EQ(view.MeasureResolution(), 0.25);
    EXPECT_DOUBLE_EQ(view.Calibration(), 0.0015);
    // CustomUnitScale is absent from the file, yet it stays 0 and logs nothing, unlike the six
    // other numbers.
    EXPECT_DOUBLE_EQ(view.CustomUnitScale(), 0);
    EXPECT_TRUE(f.errorLog().isEmpty());
}

TEST(ViewSettingsRead, OnlyRotationLogsTheFiveMissingNumbers) {
    ViewFixture f;
    f.dir.write(QStringLiteral("docs/PLAN 7.XML"), settingsXml(value("Rotation", "LONG", "90")));
    clsRxViewSettings view(f.call);
    view.ViewFileName(f.document);
    view.Read();
    EXPECT_EQ(view.Rotation(), 90);
    // A missing text becomes empty without a log line; only missing numbers count as failures.
    EXPECT_EQ(view.CustomUnitName, QString());
    // The 4 here and the 0.0001 below are the values the object held before Read().
    EXPECT_EQ(view.MeasurePrecision(), 4) << "a value that fails keeps its previous value";
    EXPECT_DOUBLE_EQ(view.Calibration(), 0.0001);
    const QStringList log = f.errorLog();
    // Six numbers are logged when missing, and the file supplies Rotation, which leaves five.
    ASSERT_EQ(log.size(), 5);
    for (const QString& line : log) {
        EXPECT_TRUE(
            line.contains(QStringLiteral("','clsRxViewSettings.Read','Unknown Error','13','")))
            << line.toStdString();
    }
    EXPECT_TRUE(log[0].contains(QStringLiteral("MeasurePrecision")));
}

TEST(ViewSettingsRead, RotationRoundsHalvesToEven) {
    // Halves go to the even neighbour, so 89.5 and 90.5 both give 90 and -0.5 gives 0, while 180.6
    // is no half and gives 181. Text is read up to the first character that is not part of a
    // number: "270deg" is 270 and "none" is 0.
    const QList<std::pair<QByteArray, int>> cases = {
        {value("Rotation", "DOUBLE", "89.5"), 90},   {value("Rotation", "DOUBLE", "90.5"), 90},
        {value("Rotation", "DOUBLE", "180.6"), 181}, {value("Rotation", "LONG", "-0.5"), 0},
        {value("Rotation", "STRING", " 180 "), 180}, {value("Rotation", "LONG", "270deg"), 270},
        {value("Rotation", "LONG", "none"), 0}};
    for (const auto& [xml, expected] : cases) {
        // A fresh fixture per case matters because a failed value keeps the previous one, which
        // could hide a failure.
        ViewFixture f;
        f.dir.write(QStringLiteral("docs/PLAN 7.XML"), settingsXml(xml));
        clsRxViewSettings view(f.call);
        view.ViewFileName(f.document);
        view.Read();
        EXPECT_EQ(view.Rotation(), expected) << xml.constData();
    }
}

TEST(ViewSettingsRead, UnreadableFilesAndValues) {
    struct Case {
        QByteArray content;
        int logLines;
        int rotation;
    };
    // Six log lines mean that Rotation failed along with the five absent numbers; five mean that
    // it was read without failure. The truncated file must not yield its 90, and 99999999999 is
    // beyond a 32-bit integer.
    const QList<Case> cases = {
        {"<ViewSettings><Rotation Field_Type=\"LONG\">90</Rotation>", 6, 0},  // truncated XML
        {"", 6, 0},
        {"\x89PNG\r\n\x1a\n", 6, 0},
        {settingsXml(value("Rotation", "LONG", "99999999999")), 6, 0},  // overflow
        {settingsXml(value("Rotation", "STRING", "")), 6, 0},
        // The first attribute is not the type: no value, which reads as 0 without a failure.
        {settingsXml("<Rotation unit=\"deg\" Field_Type=\"LONG\">90</Rotation>"), 5, 0},
    };
    for (const Case& c : cases) {
        ViewFixture f;
        f.dir.write(QStringLiteral("docs/PLAN 7.XML"), c.content);
        clsRxViewSettings view(f.call);
        view.ViewFileName(f.document);
        // A marker that Read() must clear: texts are emptied even if the XML cannot be parsed,
        // whereas numbers that fail keep their value.
        view.MeasureUnit = QStringLiteral("before");
        view.Read();
        EXPECT_EQ(view.Rotation(), c.rotation) << c.content.constData();
        EXPECT_EQ(view.MeasureUnit, QString()) << c.content.constData();
        EXPECT_EQ(f.errorLog().size(), c.logLines) << c.content.constData();
    }
}

TEST(ViewSettingsRead, NoFileReadsAndLogsNothing) {
    ViewFixture f;
    clsRxViewSettings view(f.call);
    view.ViewFileName(f.document);
    view.MeasureUnit = QStringLiteral("inch");
    view.Read();
    EXPECT_EQ(view.Rotation(), 0);
    // With no file Read() leaves even the texts alone, which sets this case apart from a file that
    // exists but is unreadable.
    EXPECT_EQ(view.MeasureUnit, QStringLiteral("inch"));
    EXPECT_TRUE(f.errorLog().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.context.centralPath + QStringLiteral("/ErrorLog.txt")));
}

TEST(XmlValue, TypesAndMissingValues) {
    XmlValueDocument xml;
    ASSERT_TRUE(xml.loadData(
        "<root><a Field_Type='long'> 42.7xyz</a><b Field_Type='DATE'>2024-03-05</b>"
        "<c Field_Type='DATETIME'> 05/03/2024 14:07 </c><d Field_Type='Boolean'>false</d>"
        "<e>plain</e><f other='1' Field_Type='LONG'>3</f><g Field_Type='COLOUR'> "
        "&amp;LT;red&amp;gt; </g>"
        "<a Field_Type='LONG'>1</a><h Field_Type='BOOLEAN'>maybe</h></root>"));
    // The lookup has three outcomes to tell apart: no value at all, an invalid variant, and a
    // valid variant that may hold empty text.
    auto get = [&](const char* name) { return fnGetXmlValue(xml, QLatin1String(name)); };
    // The type name matches in any case, and a LONG keeps its fraction here: rounding is left to
    // the code that uses the value.
    EXPECT_DOUBLE_EQ(get("a")->toDouble(), 42.7) << "the first element of a name counts";
    EXPECT_EQ(get("b")->toDate(), QDate(2024, 3, 5));
    // DATETIME stays text with its outer spaces, while DATE is turned into a real date.
    EXPECT_EQ(get("c")->toString(), QStringLiteral(" 05/03/2024 14:07 "));
    EXPECT_EQ(get("d")->typeId(), QMetaType::Bool);
    EXPECT_FALSE(get("d")->toBool());
    EXPECT_EQ(get("e")->toString(), QString()) << "no attributes: the empty text";
    EXPECT_FALSE(get("f").has_value()) << "first attribute is not the type: no value";
    // An unknown type is treated as text, decoded and trimmed. The parser leaves "&LT;red&gt;",
    // and the second decoding gives "<red>".
    EXPECT_EQ(get("g")->toString(), QStringLiteral("<red>"));
    // "maybe" is neither true nor false, so a value comes back but is invalid.
    EXPECT_FALSE(get("h")->isValid());
    EXPECT_EQ(get("missing")->toString(), QString());
}

TEST(XmlValue, DecodeOrderAndTrim) {
    QString text = QStringLiteral("  &LT;b&gt; &amp;quot;x&quot; &apos;&#163;&#36;&#33;  ");
    // "&amp;quot;" becomes a quotation mark because "&amp;" is replaced before "&quot;". Names
    // match in any case, as "&LT;" shows.
    EXPECT_EQ(fnDecodeXmlText(text), QStringLiteral("<b> \"x\" '\u00A3$!"));
    // The argument itself is changed as well as returned, so a caller that still needs the raw
    // text must copy it first.
    EXPECT_EQ(text, QStringLiteral("<b> \"x\" '\u00A3$!"));
    // "&amp;" goes after "&lt;": an escaped reference is decoded only once.
    QString once = QStringLiteral("&amp;lt;");
    EXPECT_EQ(fnDecodeXmlText(once), QStringLiteral("&lt;"));
}
