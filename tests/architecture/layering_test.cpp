// The layers of src/ as a build fact: a file may include only headers of its own folder and of
// the folders below it, and only the editor and the executable's main may use QtWidgets.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// Maps each folder of src/ to the other folders whose headers it may include. A folder's own name
// is never in its set, as findViolations lets those includes through before it looks here. The map
// is built once, on the first call.
const QMap<QString, QSet<QString>>& allowedIncludes() {
    static const QMap<QString, QSet<QString>> allowed = [] {
        QMap<QString, QSet<QString>> m;
        m[QStringLiteral("platform")] = {};
        m[QStringLiteral("filecheck")] = {};
        m[QStringLiteral("reporting")] = {QStringLiteral("platform")};
        m[QStringLiteral("config")] = {QStringLiteral("reporting"), QStringLiteral("platform")};
        // Entries build on earlier ones, so the order matters: reading m[...] before it is filled
        // would quietly add an empty set. Here database gets reporting and platform from config's
        // set, plus config itself.
        m[QStringLiteral("database")] =
            m[QStringLiteral("config")] + QSet<QString>{QStringLiteral("config")};
        m[QStringLiteral("environment")] =
            m[QStringLiteral("database")] + QSet<QString>{QStringLiteral("database")};
        // Starts from config's set, not environment's, so export may include neither database nor
        // environment.
        m[QStringLiteral("export")] =
            m[QStringLiteral("config")] +
            QSet<QString>{QStringLiteral("config"), QStringLiteral("filecheck")};
        // Adds export itself but not export's own set, so filecheck stays out of reach here and in
        // the folders built on publish.
        m[QStringLiteral("publish")] =
            m[QStringLiteral("environment")] +
            QSet<QString>{QStringLiteral("environment"), QStringLiteral("export")};
        m[QStringLiteral("startup")] =
            m[QStringLiteral("publish")] + QSet<QString>{QStringLiteral("publish")};
        m[QStringLiteral("editor")] =
            m[QStringLiteral("startup")] + QSet<QString>{QStringLiteral("startup")};
        m[QStringLiteral("siteimport")] =
            m[QStringLiteral("environment")] + QSet<QString>{QStringLiteral("environment")};
        m[QStringLiteral("app")] =
            m[QStringLiteral("editor")] + m[QStringLiteral("siteimport")] +
            QSet<QString>{QStringLiteral("editor"), QStringLiteral("siteimport")};
        // No set names converter, so only its own files may include its headers.
        m[QStringLiteral("converter")] = {QStringLiteral("platform"), QStringLiteral("filecheck")};
        return m;
    }();
    return allowed;
}

bool usesWidgets(const QString& line) {
    // Matches any header under QtWidgets/, or a bare class header from this list. The \b demands
    // the whole name: QMenu matches, QMenuFoo does not. A bare widget header is caught only once
    // it is listed here.
    static const QRegularExpression widgets(QStringLiteral(
        R"(^\s*#\s*include\s*[<"](QtWidgets/|Q(Application|Widget|MainWindow|Dialog|MessageBox|TreeWidget|TableWidget|TableView|TreeView|ToolBar|PushButton|Label|LineEdit|ComboBox|CheckBox|TabWidget|Splitter|FileDialog|MenuBar|Menu|StatusBar|HeaderView|AbstractItemView|StyledItemDelegate|Layout|BoxLayout|GridLayout)\b))"));
    return widgets.match(line).hasMatch();
}

struct Violation {
    QString file;
    QString line;
};

QList<Violation> findViolations(const QString& srcRoot) {
    // Takes the first folder of a quoted include, in lower-case letters only. Angle-bracket
    // includes and names without a folder, such as "run.h", do not match and are not checked for
    // layering.
    static const QRegularExpression projectInclude(
        QStringLiteral(R"(^\s*#\s*include\s*"([a-z]+)/)"));
    QList<Violation> found;
    QDirIterator it(srcRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(srcRoot).relativeFilePath(path);
        // The top folder decides the layer, so publish/a/b.cpp counts as publish.
        const QString folder = rel.section(QLatin1Char('/'), 0, 0);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const bool widgetsAllowed =
            folder == QLatin1String("editor") || folder == QLatin1String("app");
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            if (!widgetsAllowed && usesWidgets(line)) found.append({rel, line});
            const auto m = projectInclude.match(line);
            if (!m.hasMatch()) continue;
            const QString target = m.captured(1);
            if (target == folder) continue;
            // A folder without an entry gets an empty set from value(), so a new folder under src/
            // may include only its own headers until it is added to the map.
            if (!allowedIncludes().value(folder).contains(target)) found.append({rel, line});
        }
    }
    return found;
}

QString describe(const QList<Violation>& v) {
    QString s;
    for (const auto& x : v) s += x.file + QLatin1String(": ") + x.line + QLatin1Char('\n');
    return s;
}

}  // namespace

TEST(Layering, SourceTreeKeepsItsLayers) {
    const QString src = vpub::test::sourceDir() + QLatin1String("/src");
    // A missing folder would yield no files and hence no violations, so the test would pass
    // without checking anything.
    ASSERT_TRUE(QDir(src + QLatin1String("/platform")).exists()) << src.toStdString();
    const auto v = findViolations(src);
    EXPECT_TRUE(v.isEmpty()) << describe(v).toStdString();
}

// The checker itself must catch what it is there to catch.
TEST(Layering, CheckerFlagsWidgetsAndUpwardIncludes) {
    vpub::test::TempDir dir;
    dir.write(QStringLiteral("platform/ok.cpp"), "#include <QFile>\n");
    dir.write(QStringLiteral("publish/window.cpp"), "#include <QMessageBox>\n");
    dir.write(QStringLiteral("config/up.cpp"), "#include \"publish/run.h\"\n");
    dir.write(QStringLiteral("export/qtw.h"), "#include <QtWidgets/QWidget>\n");
    // Must not be flagged: editor may use widgets, and publish reaches its set through startup's.
    dir.write(QStringLiteral("editor/fine.cpp"),
              "#include <QMainWindow>\n#include \"publish/run.h\"\n");
    const auto v = findViolations(dir.path());
    QStringList files;
    for (const auto& x : v) files << x.file;
    // QDirIterator promises no order, so the names are sorted before the comparison.
    files.sort();
    // The exact list also shows that the two permitted files are not reported and that each
    // offending file is reported once.
    EXPECT_EQ(files, (QStringList{QStringLiteral("config/up.cpp"), QStringLiteral("export/qtw.h"),
                                  QStringLiteral("publish/window.cpp")}));
}
