// zuzavizar: converts one drawing or document file to PDF, TIFF or JPEG for the publisher.
#include <sysexits.h>
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

#include "converter/job.h"
#include "converter/run_job.h"
#include "converter/serve.h"
#include "converter/text_layer.h"
#include "platform/paths.h"
#include "platform/state_folder.h"
#include "platform/system_env.h"

namespace {

// Printed to standard error when a call cannot be acted on, so a program reading standard output
// never finds it among the answer lines. It stays short and points to --help for the values.
const char* const kUsage =
    "Usage: zuzavizar [FILEIN=path][FILEOUT=path]... (see --help)\n"
    "       zuzavizar --serve\n"
    "       zuzavizar --languages\n"
    "       zuzavizar --help | --version\n";

// The raw string keeps quotes and backslashes as typed, and it ends at the first closing
// parenthesis directly followed by a double quote, so the text must not contain that pair. Some
// figures repeat constants kept elsewhere and have to change with them: the 600 million pixels for
// [OCR=] are kPixelBudget in ocr_module.cpp times 2 x 2 (150 million read at half resolution), and
// the 32767 is kLongestSide there.
const char* const kHelp = R"(Usage: zuzavizar [KEY=value][KEY=value]...
       zuzavizar --serve
       zuzavizar --languages
       zuzavizar --help | --version

Converts one file to PDF, TIFF or JPEG. The bracketed values may come as one argument or
spread over several arguments; these are joined with blanks, so a path with blanks survives
being split. A "[KEY=" starts a new value only at the start or right after a "]".

Values (keys in any letter case; all but FILEIN and FILEOUT may be left out):
  [FILEIN=path]      the file to convert
  [FILEOUT=path]     the file to write; its extension picks the format: .PDF, .TIF/.TIFF or
                     .JPG/.JPEG (letter case ignored). A missing output folder is created
  [PID=id]           job id; names the error report (see below)
  [DPI=n]            resolution, 10 to 4800 (0 or absent: not given). PDF and PostScript
                     pages are rendered at n dpi (200 when not given). Raster pages are
                     resampled to n dpi, keeping their size on paper; their own resolution is
                     the stored one (JPEG: JFIF, else EXIF), or 200 dpi when they store none
                     (or one below 10 dpi). Without n they keep their pixels.
                     A page that would exceed 200000 pixels a side or 10^9 pixels fails
  [BPP=n]            bits per pixel of the output: 1 black and white, 2 to 8 greyscale
                     (8 bit), 9 to 32 colour (24 bit), 0 or absent as the input (PDF and
                     PostScript pages: colour). JPEG cannot hold 1 bit: it gets 8-bit grey.
                     Black and white: a page that is black and white already stays as it
                     is; tones between (grey fills, photographs) become error-diffused dots
  [BACKCOLOUR=n]     colour as a decimal value with red in the low byte and blue in the
                     high byte (16777215 white, 0 black, 255 red). It fills transparent parts
                     of images and the paper of PDF and PostScript pages rendered to raster
  [ROTATION=n]       clockwise turn of the output: 0, 90, 180, 270 or -90, -180, -270.
                     TIFF and JPEG pixels are turned; PDF pages from images are shown turned;
                     PDF pages from PDF or PostScript are turned and stay vector
  [REDLINES=b]       True or False. Accepted; the supported formats carry no redline layers,
  [TYPEX=b]          so neither redlines nor the digital mask (layer 199) can be added
  [DOCTYPE=Auto]     accepted; the input's format is found from its content and extension
  [EXTIN=.ext]       treat the input as this format instead of finding it out
  [EXTOUT=.ext]      write this format instead of the one FILEOUT's extension names
  [IMAGEX=n] [IMAGEY=n]  accepted and ignored: the page size comes from the input
  [OCR=b]            True: every page of a PDF output that comes from a raster image (TIFF,
                     PNG, JPEG, BMP, GIF, or a PDF page that holds only pictures) is read by
                     the recogniser (Tesseract) and gets an invisible text layer over its
                     words, so that readers find, select and copy them; the picture stays
                     exactly as without it, and a page that holds text is left alone. Text is
                     looked for in all four directions (drawings' labels run up the sheet)
  [OCRLANG=l]        the languages to read, as the recogniser's language packs are named,
                     joined by "+" ("eng", "eng+deu"; default eng). See --languages
  [OCRTIMEOUT=n]     seconds a page may take to read (fractions allowed; 0 or absent: no
                     limit)
                     A page is published without text, and never fails the job, when a
                     language pack is missing, the page is too large to read (more than
                     600 million pixels, or a side over 32767 pixels once large pages are
                     read at half their resolution) or its time runs out. Each such page gets
                     a note: the line "note " and the reason on the standard output (with
                     --serve: before the job's answer line)

Input formats: TIFF and BigTIFF (every page; also CCITT G3/G4 black and white, LZW, JPEG,
tiles, samples of any width up to 32 bits such as 12-bit scans, and floating-point samples,
brought to 8 bits; floating point spans SMinSampleValue to SMaxSampleValue, else 0 to 1), PNG,
JPEG, BMP, GIF (first image), PDF, PostScript and EPS (through Ghostscript, gs). Pages are
shown the way the file says: a TIFF's Orientation tag, a JPEG's EXIF orientation and the
"%%Orientation: Landscape" and "%%PageOrientation: Landscape" comments of PostScript (a page
so marked is shown turned clockwise by 90 degrees) are applied before [ROTATION=] turns the
page further.
Output: PDF and TIFF get every page; JPEG gets the first page. A PDF or PostScript input gives
a vector PDF (a PDF without rotation is copied as it is). TIFF output is CCITT G4 for black
and white pages and LZW otherwise, with the resolution tags set. PDF output from images holds
each page at its resolution; black and white pages stay 1 bit (G4 data from a TIFF is taken
over unchanged when it is one strip that decodes cleanly to the page's width and height;
other fax data is decoded and stored anew) and pages from JPEG data stay JPEG.
Colour: an ICC profile of the input (TIFF, JPEG, PNG) goes into the output with the pixels it
describes (PDF: as an ICCBased colour space); a page brought to another kind (grey, black and
white) leaves it out. CIELab TIFF pages become sRGB, taken relative to their white point (D50
when they name none). Transparent parts, with alpha stored premultiplied or not, are laid
on the background colour.

Failure: no output file is left behind (the output is written under a temporary name in the
output folder and renamed when complete; an older file of the same name stays untouched), the
exit status is not 0, and the error report "PxCvrtErr<PID>.txt" is written in the folder that
holds zuzavizar, or, when that folder may not be written (an installed program), in the state
folder: $STATE_DIRECTORY, else $XDG_STATE_HOME/vpublisher, else ~/.local/state/vpublisher
(a "/" or "\" in the id becomes "_"). Its lines end with CR LF:
  line 1: "Conversion failed" and the date and time (dd/mm/yy hh:nn:ss)
  line 2: the reason, for example "Unsupported input format .DWG" or
          "Cannot read input file /data/a.tif: no such file"
  line 3: "Input: " and the input path
  line 4: "Output: " and the output path
A report left by an earlier job with the same id is removed when a job starts.

Exit status: 0 converted, 1 conversion failed (report written), 64 no arguments or an
unknown option (nothing done).

--serve: stays running and converts one job per line of its standard input, each line holding
one job's bracketed values as above (UTF-8). It first writes the line "zuzavizar serving", then
one line per job: "ok", or "failed " and the reason the error report gives, after the job's
notes (see [OCR=]). Outputs and error reports are the same as those of a single call. It keeps
its recogniser loaded from one job to the next. It ends at the end of its input (status 0).

--languages: lists the recogniser's installed language packs: the line "folder " and the
folder that holds them, then one name a line (exit status 1 when the recogniser cannot be
loaded).
)";

// Messages for a person go to standard error in the locale's encoding, while standard output
// carries the UTF-8 lines that a calling program parses. The text is passed as an argument and not
// as the format, so a percent sign in a path prints as it is.
void printNote(const QString& line) {
    std::fprintf(stderr, "zuzavizar: %s\n", line.toLocal8Bit().constData());
}

// Hands over the raw bytes of one line without decoding them. Only a failed read gives nullopt,
// which stands for the end of the input; a blank line comes back as an empty array, so the two
// stay distinguishable.
std::optional<QByteArray> readJobLine() {
    std::string line;
    // getline drops the line feed but keeps a carriage return before it. A last line without a
    // line feed still counts as a line, because the read fails only when no character was left to
    // take.
    if (!std::getline(std::cin, line)) return std::nullopt;
    return QByteArray::fromStdString(line);
}

// Used for everything a caller parses: the answers of --serve, the notes of a single job and the
// language list. The text must not hold a line feed itself, since a reader takes each line as one
// item.
void writeAnswerLine(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    // Standard output into a pipe is buffered in blocks. Without the flush, a caller that waits
    // for the answer before it sends its next job would wait forever, with the answer still in the
    // buffer.
    std::fflush(stdout);
}

}  // namespace

// Picks one mode and returns from it; the order of the tests decides when several are given. Help
// and version come before the check for unknown options, so they still answer with status 0 beside
// a mistyped one, and --languages wins over --serve. What remains is a single job, whose result
// sets the exit status.
int main(int argc, char** argv) {
    // Has to exist before the next line, as QCoreApplication::arguments() gives an empty list
    // without an application object.
    QCoreApplication app(argc, argv);
    // Drops the program's own name, so an empty list means that the call had no arguments at all.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const vpub::converter::Arguments args = vpub::converter::splitArguments(arguments);
    if (args.help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args.version) {
        std::printf("zuzavizar %s\n", VPUB_VERSION);
        return 0;
    }
    // Names every unknown option before giving up, so that a call with two typing errors shows
    // both at once.
    for (const QString& option : args.unknownOptions)
        printNote(QStringLiteral("unknown option ") + option);
    // Leaves before any job starts, so valid values next to an unknown option convert nothing and
    // no error report is written. EX_USAGE is the 64 that the help text promises.
    if (!args.unknownOptions.isEmpty() || (arguments.isEmpty() && !args.serve)) {
        std::fputs(kUsage, stderr);
        return EX_USAGE;
    }
    if (args.languages) {
        const vpub::converter::InstalledLanguages installed = vpub::converter::installedLanguages();
        // Only a problem counts as failure. A recogniser that loads but has no language packs
        // still gives the folder line and status 0.
        if (!installed.problem.isEmpty()) {
            printNote(QStringLiteral("the recogniser cannot be loaded: ") + installed.problem);
            return 1;
        }
        // The folder comes first, so a reader can take line one as the folder and each further
        // line as a name.
        writeAnswerLine("folder " + installed.folder.toUtf8());
        for (const QString& name : installed.languages) writeAnswerLine(name.toUtf8());
        return 0;
    }
    if (args.serve) {
        // The lambda below holds this object by reference, so it must outlive the call to
        // serveJobs.
        const vpub::SystemEnv system;
        // The clock is passed as a function because this call spans many jobs, and a time taken
        // here would grow stale. The report folder, by contrast, is worked out once for the whole
        // run.
        vpub::converter::serveJobs(
            readJobLine, writeAnswerLine, vpub::fnErrorReportFolder(vpub::programFolder()),
            [&system] { return system.now(); }, printNote);
        // Status 0 says only that serving ended; whether a job failed shows in its answer line.
        return 0;
    }
    // The time is read before the conversion begins, so a long job that fails carries its starting
    // time and not the moment of failure.
    const vpub::converter::JobResult result =
        vpub::converter::runJob(args.text, vpub::fnErrorReportFolder(vpub::programFolder()),
                                vpub::SystemEnv().now(), printNote);
    // Comes before the test for failure, so notes gathered by a job that then failed are printed
    // too.
    for (const QString& note : result.notes) writeAnswerLine(vpub::converter::noteLine(note));
    if (!result.converted) {
        // The reason goes to standard error even when the report holds it. If the report could not
        // be written, this line is where the caller learns the reason, and the next message names
        // the path that failed.
        printNote(result.reason);
        if (!result.reportWritten)
            printNote(QStringLiteral("cannot write the error report ") + result.reportPath);
    }
    return result.exitStatus();
}
