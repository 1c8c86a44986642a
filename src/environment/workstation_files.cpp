#include "environment/workstation_files.h"

#include <QDir>
#include <QStringList>
#include <limits>

#include "config/field_reader.h"
#include "config/number_text.h"
#include "config/text_file.h"
#include "database/database_type.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/system_env.h"

namespace vpub {

namespace {

// The folder that holds the workstation file when RURUVUZ names none.
QString defaultConfigFolder(const SystemEnv& system) {
    QString base = system.variable(QStringLiteral("XDG_CONFIG_HOME"));
    if (base.isEmpty()) {
        QString home = system.variable(QStringLiteral("HOME"));
        if (home.isEmpty()) home = QDir::homePath();
        base = joinPath(home, QStringLiteral(".config"));
    }
    const QString folder = joinPath(base, QStringLiteral("plexora"));
    QDir().mkpath(folder);  // a failure shows later as a file that cannot be written
    return folder;
}

// Writes values one per line; a value holding a comma goes in double quotes so that it is
// read back whole instead of shifting the values after it.
bool writeValueLines(const QString& path, const QStringList& values) {
    QStringList lines;
    for (const QString& value : values) {
        const auto text = fieldText(value);
        if (!text) return false;
        lines << *text;
    }
    return writeTextLines(path, lines);
}

// Left, width, top and height as whole numbers, or std::nullopt when the file is missing, has
// fewer than four values or holds values outside the accepted ranges.
std::optional<ScreenLayout> readScreenFile(const QString& path) {
    if (!fnFileAccessible(path)) return std::nullopt;
    const auto text = readTextFile(path);
    if (!text) return std::nullopt;
    FieldReader reader(*text);
    double v[4];
    for (double& value : v) {
        const auto field = reader.next();
        if (!field) return std::nullopt;
        value = roundHalfEven(leadingNumber(*field).value);  // text that is no number is 0
    }
    const double left = v[0], width = v[1], top = v[2], height = v[3];
    // Positions far beyond any screen are refused too, so that the centre stays a whole int.
    const double far = std::numeric_limits<int>::max() / 2.0;
    if (!(left >= -60 && left <= far && top >= -60 && top <= far)) return std::nullopt;
    if (!(width >= 500 && width <= 50000 && height >= 500 && height <= 40000)) return std::nullopt;
    ScreenLayout layout;
    layout.Left = static_cast<int>(left);
    layout.Width = static_cast<int>(width);
    layout.Top = static_cast<int>(top);
    layout.Height = static_cast<int>(height);
    layout.CentreX = static_cast<int>(roundHalfEven(width / 2 + left));
    layout.CentreY = static_cast<int>(roundHalfEven(height / 2 + top));
    return layout;
}

}  // namespace

QString workstationConfigPath(const SystemEnv& system) {
    QString folder = system.variable(QStringLiteral("RURUVUZ"));
    if (folder.isEmpty()) folder = defaultConfigFolder(system);
    const QString name = QStringLiteral("VADIVUD") + system.variable(QStringLiteral("RORODI")) +
                         QStringLiteral(".CFG");
    return joinPath(folder, name);
}

std::optional<WorkstationFileValues> readWorkstationFile(const QString& path) {
    const auto text = readTextFile(path);
    if (!text) return std::nullopt;
    FieldReader reader(*text);
    WorkstationFileValues result;
    for (int i = 0; i < 7; ++i) {
        if (i >= 4 && reader.atEnd()) break;  // values 5 to 7 are optional
        const auto value = reader.next();
        if (!value) return std::nullopt;
        result.values[i] = *value;
    }
    return result;
}

QString normaliseDatabaseType(const QString& value) {
    const std::optional<BackendKind> kind = databaseBackend(value, TypeSpelling::WorkstationFile);
    if (!kind) return QStringLiteral("ACCESS");
    return *kind == BackendKind::Odbc ? QStringLiteral("ADOSQL") : QStringLiteral("ADOACCESS");
}

bool subCreateWorkstationConfig(const QString& path, const QString& programPath) {
    const QString central = joinPath(programPath, QStringLiteral("Central"));
    return writeValueLines(path, {programPath, central, joinPath(central, QStringLiteral("data")),
                                  QString(), joinPath(programPath, QStringLiteral("TEMP")),
                                  QStringLiteral("D:"), QStringLiteral("ADO-ACCESS")});
}

bool subSaveWorkstationConfig(const QString& path, const WorkstationConfig& v) {
    return writeValueLines(path, {v.LocalPath, v.CentralPath, v.DataPath, v.ProductType, v.TempPath,
                                  v.RemovableDrive, v.DatabaseType});
}

ScreenLayout subReadScreenLayout(const QString& localPath, const SystemEnv& system) {
    const QString path = joinPath(trimBlanks(localPath), QStringLiteral("SCREEN.DAT"));
    if (auto layout = readScreenFile(path)) return *layout;
    ScreenLayout defaults;  // left 0, width 15,000, top 0, height 11,500
    const QSize screen = system.screenSize();
    defaults.CentreX = static_cast<int>(roundHalfEven(screen.width() * kTwipsPerPixel / 2.0));
    defaults.CentreY = static_cast<int>(roundHalfEven(screen.height() * kTwipsPerPixel / 2.0));
    return defaults;
}

bool subReadTreeDir(const QString& centralPath) {
    const QString central = trimBlanks(centralPath);
    const QString path = joinPath(central, QStringLiteral("TREEDIR.DAT"));
    if (fnFileAccessible(path)) return readTextFile(path).has_value();
    return writeTextLines(path, {central.left(2)});
}

}  // namespace vpub
