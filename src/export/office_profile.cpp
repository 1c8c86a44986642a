#include "export/office_profile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>

#include "export/office_run.h"

namespace vpub {

namespace {

const QLatin1String kTemplatePrefix(".office-profile-");

// The profile settings every print needs. Print-to-file writes PDF unless both print options
// say otherwise; a workbook prints only its selected sheet unless told to print them all (as
// printing a whole workbook does; hidden sheets stay out); and a profile that does not record
// the installed version re-runs the graphics self-test on every start.
QByteArray seedSettings(const QString& version) {
    const QByteArray majorMinor = version.section(QLatin1Char('.'), 0, 1).toUtf8();
    auto item = [](const char* path, const char* prop, const QByteArray& value) {
        return QByteArray("<item oor:path=\"") + path + "\"><prop oor:name=\"" + prop +
               "\" oor:op=\"fuse\"><value>" + value + "</value></prop></item>\n";
    };
    return QByteArray(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n") +
           item("/org.openoffice.Office.Common/Print/Option/Printer", "PDFAsStandardPrintJobFormat",
                "false") +
           item("/org.openoffice.Office.Common/Print/Option/File", "PDFAsStandardPrintJobFormat",
                "false") +
           item("/org.openoffice.Office.Calc/Print/Other", "AllSheets", "true") +
           item("/org.openoffice.Setup/Product", "ooSetupLastVersion", majorMinor) +
           "</oor:items>\n";
}

bool writeSeed(const QString& profile, const QString& version) {
    if (!QDir().mkpath(profile + QLatin1String("/user"))) return false;
    QFile file(profile + QLatin1String("/user/registrymodifications.xcu"));
    return file.open(QIODevice::WriteOnly) && file.write(seedSettings(version)) >= 0;
}

bool copyFolder(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::copy(QFile::encodeName(from).toStdString(),
                          QFile::encodeName(to).toStdString(),
                          std::filesystem::copy_options::recursive, error);
    return !error;
}

void removeOtherTemplates(const QString& work, const QString& keep) {
    QDir dir(work);
    const QStringList found =
        dir.entryList({kTemplatePrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden);
    for (const QString& name : found)
        if (name != keep && !name.startsWith(kTemplatePrefix + QLatin1String("new-")))
            QDir(dir.filePath(name)).removeRecursively();
}

// The profile every job starts from, made once per work folder, version and settings: seeded,
// then warmed up by printing a line of text, so that a job's own copy starts in about half the
// time of a freshly seeded profile. Its name carries a digest of the settings, so that a
// template made with other settings is replaced, not used. "" when none could be made.
QString profileTemplate(ExportCall& call, const QString& work, const QString& version) {
    const QString name = kTemplatePrefix + version + QLatin1Char('-') +
                         QString::fromLatin1(QCryptographicHash::hash(seedSettings(version),
                                                                      QCryptographicHash::Sha256)
                                                 .toHex()
                                                 .left(12));
    const QString final = work + QLatin1Char('/') + name;
    if (QFileInfo(final + QLatin1String("/user/registrymodifications.xcu")).isFile()) return final;
    QTemporaryDir building(work + QLatin1Char('/') + kTemplatePrefix + QLatin1String("new-XXXXXX"));
    if (!building.isValid()) return {};
    const QString profile = building.filePath(QStringLiteral("profile"));
    const QString text = building.filePath(QStringLiteral("warm-up.txt"));
    QFile warmUp(text);
    if (!writeSeed(profile, version) || !warmUp.open(QIODevice::WriteOnly)) return {};
    warmUp.write("Warm-up\n");
    warmUp.close();
    QString printed;
    if (!runOfficeOnce(call, profile, OfficeJob{text, {}, std::nullopt},
                       building.filePath(QStringLiteral("out")), printed)
             .isEmpty())
        return {};
    removeOtherTemplates(work, name);
    if (std::rename(QFile::encodeName(profile).constData(), QFile::encodeName(final).constData()) !=
        0)
        return QFileInfo(final).isDir() ? final : QString();
    return final;
}

}  // namespace

bool fillOfficeProfile(ExportCall& call, const QString& version, const QString& templateFolder,
                       const QString& profile) {
    const QString base = profileTemplate(call, templateFolder, version);
    return base.isEmpty() ? writeSeed(profile, version) : copyFolder(base, profile);
}

QString fnMakeOfficeProfile(ExportCall& call, const QString& profile) {
    QString why;
    const QString version = fnOfficeVersion(call, why);
    if (version.isEmpty()) return why;
    if (!fillOfficeProfile(call, version, QFileInfo(profile).absolutePath(), profile))
        return QLatin1String("Unable to prepare the office profile in ") + profile;
    return {};
}

}  // namespace vpub
