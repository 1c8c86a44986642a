#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace vpub {

struct ExportCall;
class XmlValueDocument;

// The view settings the viewer keeps for a document (its rotation and measuring settings),
// read from a small XML file beside the document, or in the central "ViewSet" folder for a
// document on removable media.
class clsRxViewSettings {
public:
    explicit clsRxViewSettings(ExportCall& call);

    // Points SettingsFileName at the view settings of the document at `path`.
    void ViewFileName(const QString& path);
    QString SettingsFileName;
    QString MeasureUnit;
    QString CustomUnitName;
    std::int32_t Rotation() const { return rotation_; }
    std::int32_t MeasurePrecision() const { return measurePrecision_; }
    std::int32_t MeasureType() const { return measureType_; }
    std::int32_t MeasureUseFileDPI() const { return measureUseFileDpi_; }
    double CustomUnitScale() const { return customUnitScale_; }
    double MeasureResolution() const { return measureResolution_; }
    double Calibration() const { return calibration_; }

    // Reads the settings file when there is one. A value that cannot be read is logged and
    // keeps its previous value. Always returns 0.
    std::int32_t Read();
    // Back to the defaults (MeasureUnit is left as it is).
    void Reset();

private:
    void readText(const XmlValueDocument& xml, const char* name, QString& member);
    void readLong(const XmlValueDocument& xml, const char* name, std::int32_t& member);
    void readDouble(const XmlValueDocument& xml, const char* name, double& member);
    void logFailure(const char* name, long number, const char* what);

    ExportCall& call_;
    std::int32_t rotation_ = 0;
    std::int32_t measurePrecision_ = 4;
    std::int32_t measureType_ = 2;
    std::int32_t measureUseFileDpi_ = 0;
    double customUnitScale_ = 0;
    double measureResolution_ = 0.0001;
    double calibration_ = 0.0001;
};

// A stored value as a number: nothing counts as 0, numbers and numeric texts as themselves,
// Booleans as -1 and 0; anything else (the empty text) cannot be one.
std::optional<double> fnNumberOf(const std::optional<QVariant>& value);

}  // namespace vpub
