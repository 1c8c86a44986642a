// Each target's dependency list in CMake is what its sources include: the project libraries
// whose headers they reach (directly or through other project headers) and the Qt modules whose
// headers they include. Targets link privately and see only the include folders of what they
// link, so a library missing from a list fails the build; this check also fails on one that is
// listed but not used, so that every entry of every list is needed.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

struct Target {
    QString name;
    QString folder;  // of its CMakeLists.txt, relative to the tree
    QStringList sources;
    QString ownLibrary;  // a library's own folder: its headers need no entry
    QSet<QString> deps, qt;
};

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The calls of a CMakeLists.txt as name and arguments, comments left out.
QList<QPair<QString, QStringList>> cmakeCalls(const QString& text) {
    static const QRegularExpression comment(QStringLiteral("#[^\n]*"));
    static const QRegularExpression call(QStringLiteral(R"((\w+)\s*\(([^)]*)\))"));
    QString code = text;
    code.remove(comment);
    QList<QPair<QString, QStringList>> calls;
    for (auto it = call.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        calls.append({m.captured(1), m.captured(2).split(QRegularExpression(QStringLiteral("\\s+")),
                                                         Qt::SkipEmptyParts)});
    }
    return calls;
}

// Fills deps and qt from the DEPS and QT parts of the arguments.
void readLists(const QStringList& args, Target& t) {
    QString part;
    for (const QString& a : args) {
        if (a == QLatin1String("DEPS") || a == QLatin1String("QT") || a == QLatin1String("LIBS") ||
            a == QLatin1String("GUI") || a == QLatin1String("TEST")) {
            part = a;
        } else if (part == QLatin1String("DEPS")) {
            t.deps.insert(a);
        } else if (part == QLatin1String("QT")) {
            t.qt.insert(a);
        }
    }
}

QStringList cppFiles(const QString& folder) {
    QStringList files;
    for (const QString& f : QDir(folder).entryList({QStringLiteral("*.cpp")}, QDir::Files))
        files << QDir(folder).filePath(f);
    return files;
}

// The targets that the CMakeLists.txt files below `tree` (src/, tests/, bench/, fuzz/) make with
// vpub_add_library, vpub_add_test, or add_executable / add_library and vpub_link. Targets whose
// sources are named through variables are left out.
QList<Target> readTargets(const QString& tree) {
    QStringList files;
    for (const char* top : {"src", "tests", "bench", "fuzz"}) {
        QDirIterator it(QDir(tree).filePath(QLatin1String(top)), {QStringLiteral("CMakeLists.txt")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
    }
    files.sort();
    QList<Target> targets;
    for (const QString& file : files) {
        const QString folder = QFileInfo(file).absolutePath();
        const QString rel = QDir(tree).relativeFilePath(folder);
        QMap<QString, QStringList> explicitSources;
        for (const auto& [name, args] : cmakeCalls(readText(file))) {
            if (args.isEmpty()) continue;
            Target t{args[0], rel, {}, {}, {}, {}};
            if (name == QLatin1String("vpub_add_library")) {
                t.sources = cppFiles(folder);
                t.sources.removeAll(QDir(folder).filePath(QStringLiteral("main.cpp")));
                t.ownLibrary = args[0];
            } else if (name == QLatin1String("vpub_add_test")) {
                t.sources = cppFiles(folder);
            } else if (name == QLatin1String("add_executable") ||
                       name == QLatin1String("add_library")) {
                QStringList files = args.mid(1);
                files.removeAll(QStringLiteral("STATIC"));
                explicitSources[args[0]] = files;
                continue;
            } else if (name == QLatin1String("vpub_link")) {
                const QStringList files = explicitSources.value(args[0]);
                if (files.isEmpty() || files.join(QString()).contains(QLatin1Char('$'))) continue;
                for (const QString& f : files) t.sources << QDir(folder).filePath(f);
            } else {
                continue;
            }
            if (t.sources.isEmpty()) continue;  // CMake makes no target of it
            readLists(args.mid(1), t);
            targets.append(t);
        }
    }
    return targets;
}

// The Qt module that holds a header ("QString" -> "Core"), or "" for any other header.
QString qtModuleOf(const QString& header) {
    if (header.startsWith(QLatin1String("Qt")) && header.contains(QLatin1Char('/')))
        return header.section(QLatin1Char('/'), 0, 0).mid(2);
    if (!header.startsWith(QLatin1Char('Q'))) return {};
    const QDir qt(QLibraryInfo::path(QLibraryInfo::HeadersPath));
    for (const char* module : {"Core", "Gui", "Sql", "Xml", "Widgets", "Test"})
        if (QFile::exists(qt.filePath(QLatin1String("Qt") + QLatin1String(module) +
                                      QLatin1Char('/') + header)))
            return QLatin1String(module);
    return {};
}

// What the sources include, following project headers: library folders of src/ and Qt modules.
void readIncludes(const QString& tree, Target& t, QSet<QString>& deps, QSet<QString>& qt) {
    static const QRegularExpression include(
        QStringLiteral(R"(^\s*#\s*include\s*([<"])([^">]+)[">])"),
        QRegularExpression::MultilineOption);
    QStringList pending = t.sources;
    QSet<QString> seen;
    while (!pending.isEmpty()) {
        const QString file = pending.takeLast();
        if (seen.contains(file)) continue;
        seen.insert(file);
        for (auto it = include.globalMatch(readText(file)); it.hasNext();) {
            const auto m = it.next();
            const QString name = m.captured(2);
            const QString beside = QFileInfo(file).absoluteDir().filePath(name);
            const QString inSrc = QDir(tree).filePath(QLatin1String("src/") + name);
            const QString inTests = QDir(tree).filePath(QLatin1String("tests/") + name);
            if (m.captured(1) == QLatin1String("\"") && QFile::exists(beside)) {
                pending << beside;
            } else if (name.contains(QLatin1Char('/')) && QFile::exists(inSrc)) {
                const QString folder = name.section(QLatin1Char('/'), 0, 0);
                if (folder != t.ownLibrary) deps.insert(folder);
                pending << inSrc;
            } else if (name.contains(QLatin1Char('/')) && QFile::exists(inTests)) {
                pending << inTests;
            } else if (const QString module = qtModuleOf(name); !module.isEmpty()) {
                qt.insert(module);
            }
        }
    }
}

QStringList sorted(QSet<QString> set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

// One line per target whose lists differ from what its sources include.
QStringList findMismatches(const QString& tree) {
    QStringList found;
    for (Target& t : readTargets(tree)) {
        QSet<QString> deps, qt;
        readIncludes(tree, t, deps, qt);
        if (deps == t.deps && qt == t.qt) continue;
        found << QStringLiteral("%1 (%2): DEPS %3 QT %4, but its sources include %5 and Qt %6")
                     .arg(t.name, t.folder, sorted(t.deps).join(QLatin1Char(' ')),
                          sorted(t.qt).join(QLatin1Char(' ')), sorted(deps).join(QLatin1Char(' ')),
                          sorted(qt).join(QLatin1Char(' ')));
    }
    return found;
}

}  // namespace

TEST(DependencyLists, EveryTargetListsWhatItsSourcesInclude) {
    const QString tree = vpub::test::sourceDir();
    ASSERT_TRUE(QFile::exists(tree + QLatin1String("/src/platform/CMakeLists.txt")));
    EXPECT_GE(readTargets(tree).size(), 20) << "the CMake files were not read";
    const QStringList mismatches = findMismatches(tree);
    EXPECT_TRUE(mismatches.isEmpty()) << mismatches.join(QLatin1Char('\n')).toStdString();
}

// The checker itself must catch a missing and a needless entry, through a header too.
TEST(DependencyLists, CheckerFlagsMissingAndNeedlessEntries) {
    vpub::test::TempDir dir;
    dir.write(QStringLiteral("src/low/CMakeLists.txt"), "vpub_add_library(low QT Core)\n");
    dir.write(QStringLiteral("src/low/low.h"), "#include <QString>\n");
    dir.write(QStringLiteral("src/low/low.cpp"), "#include \"low/low.h\"\n");
    dir.write(QStringLiteral("src/mid/CMakeLists.txt"),
              "vpub_add_library(mid DEPS low QT Core) # through a header\n");
    dir.write(QStringLiteral("src/mid/mid.h"), "#include \"low/low.h\"\n");
    dir.write(QStringLiteral("src/mid/mid.cpp"), "#include \"mid/mid.h\"\n");
    dir.write(QStringLiteral("src/top/CMakeLists.txt"),
              "vpub_add_library(top DEPS mid QT Core Sql)\n"
              "add_executable(tool main.cpp)\nvpub_link(tool DEPS top low QT Core)\n");
    dir.write(QStringLiteral("src/top/top.cpp"), "#include \"mid/mid.h\"\n");
    dir.write(QStringLiteral("src/top/main.cpp"), "#include \"top/top.h\"\n");
    dir.write(QStringLiteral("src/top/top.h"), "#include <QObject>\n");
    const QStringList found = findMismatches(dir.path());
    ASSERT_EQ(found.size(), 2) << found.join(QLatin1Char('\n')).toStdString();
    const QString both = found.join(QLatin1Char('\n'));
    // top reaches low through mid's header and lists Sql that it never includes.
    EXPECT_TRUE(both.contains(QStringLiteral(
        "top (src/top): DEPS mid QT Core Sql, but its sources include low mid and Qt Core")));
    // tool lists low that its sources do not reach.
    EXPECT_TRUE(both.contains(
        QStringLiteral("tool (src/top): DEPS low top QT Core, but its sources include top and Qt "
                       "Core")));
}
