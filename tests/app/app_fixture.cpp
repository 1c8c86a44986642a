/*
 * Builds a throw-away site for a test, runs vpublisher on it as a separate process and reads the
 * outcome back from its databases. A test adds requests and changes settings first, then calls run
 * or start, then looks with query or requestsLeft. The helpers that use a database open a
 * connection of their own for that one call. testConverter writes the shell script that
 * useOwnConverter puts beside a copy of the program.
 */
#include "app_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

#include "database/connection.h"
#include "database/record_set.h"
#include "support/sample_files.h"

namespace vpub::test {

SiteFixture::SiteFixture(const QString& sub) : programFolder(binDir()) {
    site = makeDataSet(dir.file(sub));
    // Every drawing passes the selection rules.
    dir.write(sub + QStringLiteral("/central/INIFILES/VpubSelect.Ini"), "[DRGTYPE]='ASSEMBLY'\r\n");
}

void SiteFixture::start(QProcess& process, const QStringList& arguments) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The variable holds the folder of the workstation file, not the file's own path.
    env.insert(QStringLiteral("RURUVUZ"), QFileInfo(site.workstationConfig).absolutePath());
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    // Inserted last, so a test can override the values set above, TMPDIR included.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingFolder.isEmpty() ? dir.path() : workingFolder);
    // Merges standard error into standard output, so run's readAll returns both in one text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = programFolder + QStringLiteral("/vpublisher");
    // If no other user is set or available, the test's own user runs the program. The first
    // element of command() is the program to start, the rest are its arguments.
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
    // Also false when the program could not be started. After kill, the second wait lets the
    // process end before `process` is destroyed.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString::fromLocal8Bit(process.readAll())};
    }
    // exitCode() means something only after a normal exit, so a crash is reported as -1 too.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

void SiteFixture::useOwnConverter(const QByteArray& script) {
    programFolder = dir.file(QStringLiteral("program"));
    QDir().mkpath(programFolder);
    const QString exe = programFolder + QStringLiteral("/vpublisher");
    // QFile::copy does not overwrite, so an earlier copy must go first for a second call to work.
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
    // The SQL text picks the database, and case counts: [PUBLISHED] leads to the publish database,
    // [PublishRequest] to the main one. "LOG" anywhere in the text, even in a value, also selects
    // the publish database.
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
    // A path without extension: the document stores it this way, and only the file written below
    // gets ".TIF".
    const QString fileDesc = dir.file(QStringLiteral("drawings/") + dwgno);
    QDir().mkpath(dir.file(QStringLiteral("drawings")));
    writeDrawing(fileDesc + QStringLiteral(".TIF"), QSize(600, 400));
    addRequestFor({dwgno, fileDesc}, QStringLiteral("Drawing "), unpublish);
}

void SiteFixture::addFileRequest(const QString& dwgno, const QString& ext,
                                 const QByteArray& content) {
    // `ext` is appended as it stands, so it must bring its own dot.
    dir.write(QStringLiteral("drawings/") + dwgno + ext, content);
    SampleDocument document{dwgno, dir.file(QStringLiteral("drawings/") + dwgno)};
    document.ext = ext;
    addRequestFor(document, QStringLiteral("Document "), false);
}

void SiteFixture::addRequestFor(SampleDocument document, const QString& titlePrefix,
                                bool unpublish) const {
    // The document and its request are tied by the drawing number: "AB-1" gives the title "Drawing
    // AB-1" and the request's boid "BO-AB-1".
    document.title = titlePrefix + document.dwgno;
    document.rev = QStringLiteral("1");
    document.revdescription = QStringLiteral("01");
    SampleRequest request;
    request.dwgno = document.dwgno;
    request.boid = QStringLiteral("BO-") + document.dwgno;
    request.unpublish = unpublish;
    request.by = QStringLiteral("tester");
    ConnectionSpec spec;
    spec.target = site.workstation.DataPath + QStringLiteral("/KORDB.MDB");
    Connection main(spec);
    main.open();
    insertDocument(main, document);
    insertRequest(main, request);
}

void SiteFixture::setSetting(const QString& key, const QString& value) {
    const QString path = site.workstation.CentralPath + QStringLiteral("/INIFILES/Vpublisher.Ini");
    QString text = QString::fromUtf8(TempDir::read(path));
    // The closing bracket is part of the pattern, so setting TEXT_LAYER leaves
    // TEXT_LAYER_LANGUAGES alone. The match stops before the line ending, which is kept. A key not
    // found is appended, which needs the text to end with a line break.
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

QByteArray testConverter(ConverterKind kind, const QByteArray& jobFunction) {
    const QByteArray real = "'" + binDir().toUtf8() + "/zuzavizar'";
    // The final `return 1` makes a body that just falls through count as not done: with "sleep
    // 0.3" the job waits, then the built converter converts it.
    QByteArray script = "#!/bin/sh\njob() {\n" + jobFunction + "\nreturn 1\n}\n";
    // `exec` replaces the shell, so the built converter's exit status becomes the script's. The
    // serving script below instead stays in a loop and answers each job with one line, "ok" or
    // "failed ...".
    if (kind == ConverterKind::SingleCall)
        return script + "[ \"$1\" = --serve ] && exit 64\njob=\"$*\"\njob && exit 0\nexec " + real +
               " \"$@\"\n";
    // What the job function writes goes to the standard error: the standard output carries
    // the answers.
    return script +
           "echo 'zuzavizar serving'\n"
           "while IFS= read -r job; do\n"
           "  if job >&2 || " +
           real +
           " \"$job\"; then echo ok; else echo 'failed the converter failed'; fi\n"
           "done\n";
}

}  // namespace vpub::test
