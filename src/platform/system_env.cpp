/*
 * Answers questions about the machine from Qt and the Linux system files. For a drive type,
 * driveType() reads the mount table and hands its text to driveTypeFromMounts(), which finds the
 * mount holding the path. The file system type is judged first, and the device's removable flag is
 * read only if that settles nothing. Because the table text and the block device root are
 * parameters, the decision can run on made-up data.
 */
#include "platform/system_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

namespace vpub {

QDateTime SystemEnv::now() const {
    return QDateTime::currentDateTime();
}

QDateTime localNow(const SystemEnv* system) {
    return system ? system->now() : SystemEnv().now();
}

QString SystemEnv::variable(const QString& name) const {
    return qEnvironmentVariable(qPrintable(name));
}

QString SystemEnv::computerName() const {
    return QSysInfo::machineHostName();
}

QSize SystemEnv::screenSize() const {
    return {1024, 768};
}

DriveType SystemEnv::driveType(const QString& path) const {
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly)) return DriveType::Unknown;
    return driveTypeFromMounts(path, QString::fromLocal8Bit(mounts.readAll()));
}

namespace {

// /proc/mounts escapes blanks and a few other characters as octal.
QString unescapeMountField(const QString& field) {
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // "\040" is octal 40, code 32, a blank. The three digits are skipped here and the
        // backslash by the loop; a backslash without a valid number after it is copied as it
        // stands.
        if (field[i] == QLatin1Char('\\') && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool isRemovableDevice(const QString& device, const QString& sysBlockRoot) {
    if (!device.startsWith(QLatin1String("/dev/"))) return false;
    QString name = device.mid(5);
    // Partitions (sdb1, mmcblk0p1) report through their parent disk.
    static const QRegularExpression partition(QStringLiteral("^(.*?[a-z])(p?\\d+)$"));
    // The full name is tried first, for whole disks. For "sdb1" the next candidate is "sdb".
    QStringList candidates{name};
    const auto m = partition.match(name);
    if (m.hasMatch()) candidates << m.captured(1) << name.left(name.size() - m.captured(2).size());
    for (const QString& c : candidates) {
        QFile f(sysBlockRoot + QLatin1Char('/') + c + QLatin1String("/removable"));
        // The first candidate whose flag file opens decides, even when it says no.
        if (f.open(QIODevice::ReadOnly)) return f.readAll().trimmed() == "1";
    }
    return false;
}

}  // namespace

DriveType driveTypeFromMounts(const QString& path, const QString& mountsText,
                              const QString& sysBlockRoot) {
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString bestMount, bestDevice, bestType;
    for (const QString& line : mountsText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() < 3) continue;
        const QString mountPoint = unescapeMountField(f[1]);
        // "/" needs its own test, as adding a slash would give "//". The added slash keeps
        // "/media/usb" from covering "/media/usb2".
        const bool covers = mountPoint == QLatin1String("/") || target == mountPoint ||
                            target.startsWith(mountPoint + QLatin1Char('/'));
        // The longest mount point wins: for "/media/usb/a.doc", "/media/usb" beats "/". On equal
        // length the later line wins, since a later mount hides an earlier one at the same place.
        if (covers && mountPoint.size() >= bestMount.size()) {
            bestMount = mountPoint;
            bestDevice = f[0];
            bestType = f[2];
        }
    }
    if (bestMount.isEmpty()) return DriveType::Unknown;
    if (bestType == QLatin1String("iso9660") || bestType == QLatin1String("udf"))
        return DriveType::CdRom;
    static const QStringList remote{QStringLiteral("nfs"),   QStringLiteral("nfs4"),
                                    QStringLiteral("cifs"),  QStringLiteral("smb3"),
                                    QStringLiteral("sshfs"), QStringLiteral("fuse.sshfs")};
    if (remote.contains(bestType)) return DriveType::Remote;
    if (isRemovableDevice(bestDevice, sysBlockRoot)) return DriveType::Removable;
    // Also the answer for mounts without a "/dev/" device, such as tmpfs.
    return DriveType::Fixed;
}

}  // namespace vpub
