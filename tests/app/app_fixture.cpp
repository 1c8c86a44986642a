#include "app_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <stdexcept>

#include "database/connection.h"
#include "database/record_set.h"

namespace vpub::test {

SiteFixture::SiteFixture(const QString& sub) : programFolder(binDir()) {
    DataSetRequest request;
    request.folder = dir.file(sub);
    const DataSetCreation made = createDataSet(request);
    if (!made.ok()) throw std::runtime_error(made.error.toStdString());
    site = made.dataSet;
    // Every drawing passes the selection rules.
    dir.write(sub + QStringLiteral("/central/INIFILES/VpubSelect.Ini"), "[DRGTYPE]='ASSEMBLY'\r\n");
}

void SiteFixture::start(QProcess& process, const QStringList& arguments) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("RURUVUZ"), QFileInfo(site.workstationConfig).absolutePath());
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = programFolder + QStringLiteral("/vpublisher");
    if (runAs && runAs->available()) {
        const QStringList command = runAs->command(program, arguments);
        process.start(command.first(), command.mid(1));
    } else {
        process.start(program, arguments);
    }
}

Outcome SiteFixture::run(const QStringList& arguments, int timeoutMs) const {
    QProcess process;
    start(process, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString::fromLocal8Bit(process.readAll())};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

void SiteFixture::useOwnConverter(const QByteArray& script) {
    programFolder = dir.file(QStringLiteral("program"));
    QDir().mkpath(programFolder);
    const QString exe = programFolder + QStringLiteral("/vpublisher");
    QFile::remove(exe);
    if (!QFile::copy(binDir() + QStringLiteral("/vpublisher"), exe))
        throw std::runtime_error("cannot copy vpublisher");
    const QString converter = dir.write(QStringLiteral("program/zuzavizar"), script);
    QFile::setPermissions(converter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void SiteFixture::execute(const QString& sql, const QVariantList& params) const {
    ConnectionSpec spec;
    spec.target = site.workstation.DataPath + QStringLiteral("/KORDB.MDB");
    Connection c(spec);
    c.open();
    c.execute(sql, params);
}

QStringList SiteFixture::query(const QString& sql) const {
    ConnectionSpec spec;
    spec.target = sql.contains(QLatin1String("PUBLISHED")) || sql.contains(QLatin1String("LOG"))
                      ? site.publishLocation
                      : site.workstation.DataPath + QStringLiteral("/KORDB.MDB");
    Connection c(spec);
    c.open();
    QStringList out;
    RecordSet rs;
    rs.open(c, sql);
    while (!rs.eof()) {
        QStringList cells;
        for (const ColumnInfo& f : rs.fields()) cells << rs.text(f.name);
        out << cells.join(QLatin1Char('|'));
        rs.moveNext();
    }
    return out;
}

void SiteFixture::addDrawingRequest(const QString& dwgno, bool unpublish) {
    const QString fileDesc = dir.file(QStringLiteral("drawings/") + dwgno);
    QDir().mkpath(dir.file(QStringLiteral("drawings")));
    QImage image(600, 400, QImage::Format_Mono);
    image.fill(1);
    QPainter p(&image);
    p.drawRect(10, 10, 580, 380);
    p.drawLine(10, 10, 590, 390);
    p.end();
    image.setDotsPerMeterX(7874);
    image.setDotsPerMeterY(7874);
    if (!QImageWriter(fileDesc + QStringLiteral(".TIF"), "tiff").write(image))
        throw std::runtime_error("cannot write drawing");
    execute(QStringLiteral("INSERT INTO [NEWMAIN] ([Dwgno], [Sheetno], [title], [FileDesc], [Ext], "
                           "[Rev], [Revdescription], [Drgtype], [archive]) "
                           "VALUES (?, '1', ?, ?, '.TIF', '1', '01', 'ASSEMBLY', 0)"),
            {dwgno, QStringLiteral("Drawing ") + dwgno, fileDesc});
    execute(QStringLiteral(
                "INSERT INTO [PublishRequest] ([DWGNO], [SHEETNO], [BOID], [UNPUB], [FAILED], "
                "[PUB_BY], [PUB_DATE]) VALUES (?, '1', ?, ?, 0, 'tester', '2026-12-15 09:30:00')"),
            {dwgno, QStringLiteral("BO-") + dwgno, unpublish ? -1 : 0});
}

void SiteFixture::addFileRequest(const QString& dwgno, const QString& ext,
                                 const QByteArray& content) {
    const QString fileDesc = dir.file(QStringLiteral("drawings/") + dwgno);
    dir.write(QStringLiteral("drawings/") + dwgno + ext, content);
    execute(QStringLiteral("INSERT INTO [NEWMAIN] ([Dwgno], [Sheetno], [title], [FileDesc], [Ext], "
                           "[Rev], [Revdescription], [Drgtype], [archive]) "
                           "VALUES (?, '1', ?, ?, ?, '1', '01', 'ASSEMBLY', 0)"),
            {dwgno, QStringLiteral("Document ") + dwgno, fileDesc, ext});
    execute(QStringLiteral(
                "INSERT INTO [PublishRequest] ([DWGNO], [SHEETNO], [BOID], [UNPUB], [FAILED], "
                "[PUB_BY], [PUB_DATE]) VALUES (?, '1', ?, 0, 0, 'tester', '2026-12-15 09:30:00')"),
            {dwgno, QStringLiteral("BO-") + dwgno});
}

void SiteFixture::setSetting(const QString& key, const QString& value) {
    const QString path = site.workstation.CentralPath + QStringLiteral("/INIFILES/Vpublisher.Ini");
    QString text = QString::fromUtf8(TempDir::read(path));
    const QRegularExpression line(
        QStringLiteral("^\\[") + QRegularExpression::escape(key) + QStringLiteral("\\]=[^\\r\\n]*"),
        QRegularExpression::MultilineOption);
    const QString replacement = QLatin1Char('[') + key + QStringLiteral("]=") + value;
    if (text.contains(line))
        text.replace(line, replacement);
    else
        text += replacement + QStringLiteral("\r\n");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write Vpublisher.Ini");
}

QStringList SiteFixture::requestsLeft() const {
    return query(QStringLiteral(
        "SELECT [DWGNO], [FAILED], [COMMENT] FROM [PublishRequest] ORDER BY [DWGNO]"));
}

}  // namespace vpub::test
