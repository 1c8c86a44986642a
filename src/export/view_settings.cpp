/*
 * Finds the XML settings file that belongs to a document and reads its rotation and measuring
 * values. ViewFileName turns the document's path into SettingsFileName, Read then opens that file,
 * and the accessors give the results. Numbers pass from fnGetXmlValue through fnNumberOf to a
 * member, and one that fails on the way is logged while the member keeps its value.
 */
#include "export/view_settings.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <limits>

#include "config/path_maps.h"
#include "export/export_context.h"
#include "export/path_text.h"
#include "export/px_xml.h"
#include "platform/files.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/system_env.h"
#include "reporting/reporter.h"

namespace vpub {

namespace {

constexpr long kTypeMismatch = 13;
constexpr long kOverflow = 6;

// The file `name` in `folder`, as a stored path is opened: a Windows folder where VpubPaths.Ini
// puts it, and, when only names differing in letter case are there (the viewer ran on a system
// that ignores case), the file of that name. A folder that cannot be opened here leaves the name
// as it is: no view settings are read then.
QString findIgnoringCase(const ExportCall& call, const QString& folder, const QString& name) {
    const QString exact = QDir(folder).filePath(name);
    const LocalPath local = fnLocalPath(exact, call.pathMaps());
    return local.ok() ? local.path : exact;
}

}  // namespace

// The empty optional means "not a number", which the callers log as a type mismatch; it differs
// from a missing value, which counts as 0. The text " 90 " gives 90, while "90 deg" and the empty
// text give nothing.
std::optional<double> fnNumberOf(const std::optional<QVariant>& value) {
    if (!value) return 0.0;
    switch (value->typeId()) {
        case QMetaType::Double:
            return value->toDouble();
        case QMetaType::Bool:
            return value->toBool() ? -1.0 : 0.0;
        case QMetaType::QString: {
            bool ok = false;
            const double n = value->toString().trimmed().toDouble(&ok);
            return ok ? std::optional<double>(n) : std::nullopt;
        }
        // Dates and invalid values end here.
        default:
            return std::nullopt;
    }
}

clsRxViewSettings::clsRxViewSettings(ExportCall& call) : call_(call) {
    Reset();
}

void clsRxViewSettings::Reset() {
    SettingsFileName.clear();
    CustomUnitName = QStringLiteral("meter");
    rotation_ = 0;
    measurePrecision_ = 4;
    measureType_ = 2;
    measureUseFileDpi_ = 0;
    customUnitScale_ = 0;
    measureResolution_ = 0.0001;
    calibration_ = 0.0001;
}

// For "C:\Docs\Plan.dwg" the settings file is "PLAN.XML" in "C:\Docs\", or in the central folder
// when C: is removable. An empty path, or one without a file name, leaves SettingsFileName as it
// was.
void clsRxViewSettings::ViewFileName(const QString& path) {
    if (path.isEmpty()) return;
    QString folder, fileName, stem, extension, rest, root;
    subSplitPath(path, folder, fileName, stem, extension);
    if (fileName.isEmpty()) return;  // no folder part: nothing to look beside
    subSplitRoot(path, rest, root);
    // The folder from subSplitPath is in upper case and may name nothing on a case-sensitive file
    // system, so the folder is cut from the path again.
    const QString folderAsWritten = path.left(lastSeparator(path));
    const SystemEnv fallback;
    const SystemEnv& system = call_.services.system ? *call_.services.system : fallback;
    // The stem is in upper case, so the name may differ in case from the file on disk;
    // findIgnoringCase makes up for that.
    const QString name = stem + QLatin1String(".XML");
    if (fnIsRemovableDrive(root.isEmpty() ? folderAsWritten : root, system)) {
        const QString viewSet =
            joinPath(toNativePath(call_.centralPath()), QStringLiteral("ViewSet"));
        if (call_.services.messages)
            subCreatePath(joinPath(viewSet, name), *call_.services.messages);
        SettingsFileName = findIgnoringCase(call_, viewSet, name);
    } else {
        SettingsFileName =
            findIgnoringCase(call_, toNativePath(fnAddBackslash(folderAsWritten)), name);
    }
}

// Without an accessible file the members keep their present values, which after construction are
// the defaults.
std::int32_t clsRxViewSettings::Read() {
    if (!fnFileAccessible(SettingsFileName, call_.services.pump)) return 0;
    XmlValueDocument xml;
    // The result is not needed: a document that fails to load holds no elements, so each number
    // below is logged and kept, and each text becomes empty.
    xml.load(SettingsFileName);
    readText(xml, "MeasureUnit", MeasureUnit);
    readText(xml, "CustomUnitName", CustomUnitName);
    readLong(xml, "Rotation", rotation_);
    readLong(xml, "MeasurePrecision", measurePrecision_);
    readLong(xml, "MeasureType", measureType_);
    readLong(xml, "MeasureUseFileDPI", measureUseFileDpi_);
    readDouble(xml, "MeasureResolution", measureResolution_);
    readDouble(xml, "Calibration", calibration_);
    return 0;
}

// Unlike a number, a text has no failure case: a missing element clears the member, so
// CustomUnitName loses its default "meter".
void clsRxViewSettings::readText(const XmlValueDocument& xml, const char* name, QString& member) {
    const std::optional<QVariant> value = fnGetXmlValue(xml, QLatin1String(name));
    member = value ? value->toString() : QString();
}

void clsRxViewSettings::readLong(const XmlValueDocument& xml, const char* name,
                                 std::int32_t& member) {
    const std::optional<double> n = fnNumberOf(fnGetXmlValue(xml, QLatin1String(name)));
    if (!n) return logFailure(name, kTypeMismatch, "Type mismatch");
    const double rounded = std::nearbyint(*n);  // halves go to the even neighbour
    // Checked after rounding, since 2147483647.4 still fits and 2147483647.6 does not. Written as
    // a negated range so that NaN, which fails every comparison, is refused too; casting such
    // values would be undefined.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max()))
        return logFailure(name, kOverflow, "Overflow");
    member = static_cast<std::int32_t>(rounded);
}

void clsRxViewSettings::readDouble(const XmlValueDocument& xml, const char* name, double& member) {
    const std::optional<double> n = fnNumberOf(fnGetXmlValue(xml, QLatin1String(name)));
    if (!n) return logFailure(name, kTypeMismatch, "Type mismatch");
    member = *n;
}

void clsRxViewSettings::logFailure(const char* name, long number, const char* what) {
    // Without a reporter the failure passes silently, and the member keeps its value all the same.
    if (!call_.services.reporter) return;
    const QString description =
        QLatin1String(what) + QLatin1String(" (") + QLatin1String(name) + QLatin1Char(')');
    // The description carries the element's name, as in "Overflow (Rotation)", to tell which
    // setting was refused.
    call_.services.reporter->subWriteErrorLog(QStringLiteral("clsRxViewSettings.Read"),
                                              ErrorInfo{number, description},
                                              QStringLiteral("Unknown Error"));
}

}  // namespace vpub
