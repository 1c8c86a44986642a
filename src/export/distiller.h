#pragma once

#include <QString>
#include <QStringList>

#include "export/export_result.h"
#include "platform/process.h"

namespace vpub {

struct ExportCall;
struct PublisherSettings;

// The job-options file named by DISTILLER_FILE: a full path that names an existing regular
// file (the setting + ".joboptions", or the setting itself); otherwise the setting's name (its
// last part) with ".joboptions" in the central "INIFILES" folder. "" for the distiller's own
// defaults, when the setting is empty or "Default" (letter case ignored).
QString fnJobOptionsPath(const QString& centralPath, const QString& distillerFile);

// The distiller: turns PostScript (or PDF) into PDF with Ghostscript's pdfwrite device, with the
// site's job options, and reports the job's start, end and failure as events. One object per
// document.
class clsPDF {
public:
    explicit clsPDF(ExportCall& call);
    ~clsPDF();
    clsPDF(const clsPDF&) = delete;
    clsPDF& operator=(const clsPDF&) = delete;

    // True once the current job has ended, successfully or not.
    bool Complete = false;
    // Kept for configurations that set it; Ghostscript shows no window.
    bool ShowSpooler = false;

    // Whether the distiller program was found; why not, when it was not.
    bool available() const { return creationError_.isEmpty(); }
    const QString& creationError() const { return creationError_; }

    // Converts one PostScript file, feeding the job-options file (if any) first. The PDF only
    // appears at `pdf` when the job succeeds: a failed or stopped job leaves nothing there.
    void FileToPDF(const QString& postScript, const QString& pdf, const QString& jobOptions);
    bool timedOut() const { return timedOut_; }
    // Why the last job failed; "" after a successful job.
    const QString& failure() const { return failure_; }

    void OPdf_OnJobDone(const QString& postScript, const QString& pdf);
    void Opdf_OnJobFail(const QString& postScript, const QString& pdf);
    void OPdf_OnJobStart(const QString& postScript, const QString& pdf);
    // Collects the distiller's messages; the description of a failed job comes from them.
    void OPdf_OnLogMessage(const QString& message);

private:
    QStringList arguments(const QString& postScript, const QString& partial,
                          const QString& jobOptions) const;
    ProcessOutcome distil(const QString& postScript, const QString& pdf, const QString& partial,
                          const QString& jobOptions);
    QString finishJob(const ProcessOutcome& out, const QString& source, const QString& partial,
                      const QString& pdf) const;
    QString logFailure() const;

    ExportCall& call_;
    QString program_;
    QString creationError_;
    QStringList log_;
    bool timedOut_ = false;
    QString failure_;
};

// Turns the printed PostScript file, or the PDF the office suite exported, into the PDF at
// `pdfPath` (when empty: the store folder and the input's stem with ".pdf"), the result's path.
// The distiller applies the job options DISTILLER_FILE names; a PDF with no job options to apply
// is stored as it is. Ok when the PDF exists afterwards; the input file is removed.
ExportResult fnCreatePDF(ExportCall& call, const PublisherSettings& settings,
                         const QString& postScriptPath, const QString& pdfPath);

}  // namespace vpub
