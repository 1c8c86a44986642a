#pragma once

#include <QDateTime>
#include <QMap>
#include <QSize>
#include <QString>

namespace vpub {

enum class DriveType { Unknown, Fixed, Removable, CdRom, Remote };

// Environment variables, computer name, screen size, drive types and the clock, behind one
// interface so that a test can give its own.
class SystemEnv {
public:
    virtual ~SystemEnv() = default;
    // The local date and time: every date and time text of the program comes from here.
    virtual QDateTime now() const;
    virtual QString variable(const QString& name) const;
    virtual QString computerName() const;
    // Screen size in pixels; 1024 x 768 when there is no screen.
    virtual QSize screenSize() const;
    virtual DriveType driveType(const QString& path) const;
};

// A SystemEnv whose variables come from a map (other calls fall through to the real system).
class FixedSystemEnv : public SystemEnv {
public:
    explicit FixedSystemEnv(QMap<QString, QString> vars = {}) : vars_(std::move(vars)) {}
    QString variable(const QString& name) const override { return vars_.value(name); }
    void set(const QString& name, const QString& value) { vars_[name] = value; }

private:
    QMap<QString, QString> vars_;
};

// The local date and time from `system`, or from the real clock when there is none.
QDateTime localNow(const SystemEnv* system);

// Twips per pixel on this platform.
constexpr int kTwipsPerPixel = 15;

// Reads the mount table text (/proc/self/mounts format) and the removable flag of block
// devices to decide the drive type of the mount that holds a path.
DriveType driveTypeFromMounts(const QString& path, const QString& mountsText,
                              const QString& sysBlockRoot = QStringLiteral("/sys/block"));

}  // namespace vpub
