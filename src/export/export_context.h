#pragma once

#include <QMap>
#include <QString>
#include <functional>
#include <memory>

#include "config/records.h"
#include "reporting/services.h"

namespace vpub {

class ExportRoutes;
class WarmConverter;
class WarmDistiller;
class WarmOffice;

// Where the outside programs of the export live and how long each may take. Tests name their
// own programs here (a fake converter, a missing office suite).
struct ExportTools {
    QString converterProgram;  // empty: "zuzavizar" beside the running program, else on PATH
    QString officeProgram = QStringLiteral("soffice");
    QString ghostscriptProgram = QStringLiteral("gs");
    int officeTimeoutMs = 120000;    // one document printed to PostScript
    int distillerTimeoutMs = 20000;  // one PostScript file turned into PDF
    // A publish run keeps its converter running and hands it one job after another; false
    // starts a converter for each conversion.
    bool keepConverterRunning = true;
    // A publish run keeps one office instance running for its Office documents (false: each
    // document starts the office suite), through this helper (empty: fnOfficeHelperProgram's
    // default), and replaces the instance once its resident memory passes this many KiB.
    bool keepOfficeRunning = true;
    QString officeHelperProgram;
    qint64 officeMemoryLimitKiB = 1024 * 1024;
    // A publish run keeps one Ghostscript running for the PostScript of its Office documents
    // (false: each PostScript file starts one), and replaces it once its resident memory passes
    // this many KiB.
    bool keepDistillerRunning = true;
    qint64 distillerMemoryLimitKiB = 1024 * 1024;
};

// What every export of a run reads: made once before the run from the workstation and the
// configuration, the same for every worker and every call, and never changed while the run lasts
// (below the run it is only ever read, through ExportCall).
struct ExportContext {
    // The central folder: job-options files in "INIFILES", view settings of documents on
    // removable media in "ViewSet", and "ErrorLog.txt".
    QString centralPath;
    ExportTools tools;
    ExportRoutes* routes = nullptr;  // null: the real routes
    // How stored Windows paths (documents, FILE_STORE_PATH, DISTILLER_FILE) are opened here:
    // the rows of VpubPaths.Ini.
    PathMapList pathMaps;
};

// One call into the export (a document, or one step of it), made by its caller: the run's
// context, where this call's lines and messages go, what the worker that makes it keeps running,
// and this call's store hooks.
struct ExportCall {
    explicit ExportCall(const ExportContext& context) : run(&context) {}

    const ExportContext* run;
    Services services;
    // Asked with the store path before an export writes its file: a non-empty answer is why
    // that file must not be written (it belongs to another document), and the export fails
    // with it, leaving the store as it was.
    std::function<QString(const QString& storePath)> storeGuard;
    // When set, a file bound for the store (after storeGuard let it through) is written under
    // the name this gives for its store path instead; whoever set it moves the file into place.
    std::function<QString(const QString& storePath)> stageStoreFile;
    // The programs the caller keeps running for its calls (null: each conversion, Office
    // document or PostScript file starts its own), owned by whoever set them (KeptPrograms).
    WarmConverter* warmConverter = nullptr;
    WarmOffice* warmOffice = nullptr;
    WarmDistiller* warmDistiller = nullptr;
    // The office suite's version ("7.4.7.2") by program, learnt on the first Office document;
    // a copy of a call shares what the call learnt.
    std::shared_ptr<QMap<QString, QString>> officeVersions =
        std::make_shared<QMap<QString, QString>>();
    // The pages the suite said it drew into the PDFs its own export wrote, by the PDF's path,
    // until the PDF is stored (a suite run as a process of its own for one document says
    // nothing of its pages); shared as the versions are.
    std::shared_ptr<QMap<QString, int>> officePdfPages = std::make_shared<QMap<QString, int>>();

    const ExportTools& tools() const { return run->tools; }
    const QString& centralPath() const { return run->centralPath; }
    const PathMapList& pathMaps() const { return run->pathMaps; }
    ExportRoutes* routes() const { return run->routes; }
};

// The converter program the tools name; by default "zuzavizar" beside the running program,
// else the one found on PATH.
QString fnConverterProgram(const ExportTools& tools);
// Why the converter cannot be started, or "" when it is an executable file.
QString fnConverterProblem(const ExportTools& tools);

}  // namespace vpub
