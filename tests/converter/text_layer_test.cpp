// The text layer over scanned pages ([OCR=True]): the words are found where they stand on
// drawings and letters, the picture is the one written without them, and a page that cannot be
// read is published without text, with a note that says why.
#include <tiffio.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include "converter_fixture.h"
#include "support/scan_samples.h"

using namespace vpub::test;

namespace {

const QString kNumber = QStringLiteral("VX-4711-002");
const QString kTitle = QStringLiteral("PUMP HOUSING ASSEMBLY");

QMap<QString, QString> textLayer(QMap<QString, QString> more = {}) {
    more.insert(QStringLiteral("OCR"), QStringLiteral("True"));
    return more;
}

struct Word {
    QString text;
    QRectF mm;  // on the page as shown, from its top left corner
};

// The words pdftotext finds on the first page, with their boxes.
QList<Word> wordsOf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"),
                                          QStringLiteral("1"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> out;
    const double mm = 25.4 / 72;
    for (auto it = word.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
        const auto m = it.next();
        const QPointF from(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm);
        const QPointF to(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm);
        out.append({m.captured(5), QRectF(from, to)});
    }
    return out;
}

QStringList texts(const QList<Word>& words) {
    QStringList out;
    for (const Word& w : words) out << w.text;
    return out;
}

// The share of the known words (counted with repeats) that were found.
double shareFound(const QStringList& known, QStringList found) {
    int hits = 0;
    for (const QString& word : known)
        if (found.removeOne(word)) ++hits;
    return known.isEmpty() ? 0 : double(hits) / double(known.size());
}

// The stored data of the first page's picture: the stream of the object /Im0 names.
QByteArray pictureData(const QString& pdf) {
    const QByteArray file = TempDir::read(pdf);
    static const QRegularExpression im0(QStringLiteral(R"(/Im0 (\d+) 0 R)"));
    const auto ref = im0.match(QString::fromLatin1(file));
    if (!ref.hasMatch()) return {};
    const QByteArray opener = "\n" + ref.captured(1).toLatin1() + " 0 obj\n";
    const qsizetype at = file.indexOf(opener);
    const qsizetype data = file.indexOf(">>\nstream\n", at);
    if (at < 0 || data < 0) return {};
    static const QRegularExpression length(QStringLiteral(R"(/Length (\d+))"));
    const auto size = length.match(QString::fromLatin1(file.mid(at, data - at)));
    return size.hasMatch() ? file.mid(data + 10, size.captured(1).toLongLong()) : QByteArray();
}

QStringList notesOf(const RunResult& r) {
    QStringList out;
    for (const QString& line : r.stdOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("note "))) out << line.mid(5);
    return out;
}

void writeScan(const QString& path, const ScannedPage& page, double dpi) {
    writeTiffImage(
        path, page.image,
        page.image.format() == QImage::Format_Mono ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW, 1,
        dpi);
}

}  // namespace

// A drawing scanned upright and one lying turned on the scanner, 1-bit G4 at 300 dpi, one
// published at 200 dpi (read as scanned, its words placed on the smaller picture), and a letter
// in black and white and in grey: the drawing number sits in its cell of the title block
// (reading down the page when the sheet lay turned), the title and the letter's words are there.
TEST_F(ConverterTest, ScannedDrawingsAndLettersCarryTheirWordsWhereTheyStand) {
    struct Case {
        const char* name;
        bool drawing;
        int bits;
        int turn;
        QString dpi = {};  // [DPI=]
    };
    const Case cases[] = {
        {"drawing", true, 1, 0},
        {"drawing turned 90", true, 1, 90},
        {"drawing at 200 dpi", true, 1, 0, QStringLiteral("200")},
        {"letter", false, 1, 0},
        {"grey letter", false, 8, 0},
    };
    for (const Case& c : cases) {
        const ScanOptions options{300, c.bits, c.turn, 0, 1};
        const ScannedPage page =
            c.drawing ? scannedDrawing(kNumber, kTitle, options) : scannedLetter(options);
        const QString tif = dir.file(QLatin1String(c.name) + QStringLiteral(".tif"));
        writeScan(tif, page, 300);
        const QString pdf = dir.file(QLatin1String(c.name) + QStringLiteral(".pdf"));
        const RunResult r = convert(
            tif, pdf,
            textLayer(c.dpi.isEmpty() ? QMap<QString, QString>()
                                      : QMap<QString, QString>{{QStringLiteral("DPI"), c.dpi}}));
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.stdErr.toStdString();
        EXPECT_TRUE(notesOf(r).isEmpty()) << c.name << ": " << r.stdOut.toStdString();
        const QList<Word> words = wordsOf(pdf);
        const QStringList found = texts(words);
        EXPECT_GE(shareFound(page.words, found), 0.9)
            << c.name << " found: " << found.join(QLatin1Char(' ')).toStdString();
        if (!c.drawing) continue;
        for (const QString& word : kTitle.split(QLatin1Char(' ')))
            EXPECT_TRUE(found.contains(word)) << c.name << " lacks " << word.toStdString();
        const auto number = std::find_if(words.begin(), words.end(),
                                         [](const Word& w) { return w.text == kNumber; });
        ASSERT_NE(number, words.end()) << c.name << " found: " << found.join(' ').toStdString();
        // The number's cell on the upright A3 sheet, and where the turn takes it.
        QRectF cell(QPointF(232, 265), QPointF(340, 285));
        if (c.turn == 90) cell = QRectF(QPointF(297 - 285, 232), QPointF(297 - 265, 340));
        EXPECT_TRUE(cell.contains(number->mm.center()))
            << c.name << ": the number's box is at " << number->mm.center().x() << ", "
            << number->mm.center().y() << " mm";
        EXPECT_EQ(number->mm.height() > number->mm.width(), c.turn == 90) << c.name;
    }
}

// The picture goes in as it would without the text layer, byte for byte: G4 data taken over
// from the scan, grey pixels compressed anew, JPEG data taken over.
TEST_F(ConverterTest, ThePictureIsTheSameWithAndWithoutTheTextLayer) {
    const ScanOptions grey{200, 8, 0, 0, 1};
    const QString g4 = dir.file(QStringLiteral("drawing.tif"));
    writeScan(g4, scannedDrawing(kNumber, kTitle, {300, 1, 0, 0, 1}), 300);
    const QString lzw = dir.file(QStringLiteral("letter.tif"));
    writeScan(lzw, scannedLetter(grey), 200);
    const QString jpeg = dir.file(QStringLiteral("letter.jpg"));
    QImage photo = scannedLetter(grey).image;
    photo.setDotsPerMeterX(7874);
    photo.setDotsPerMeterY(7874);
    writeImage(jpeg, photo, 90);
    for (const QString& in : {g4, lzw, jpeg}) {
        const QString plain = in + QStringLiteral(".plain.pdf");
        const QString layered = in + QStringLiteral(".text.pdf");
        ASSERT_EQ(convert(in, plain).exitCode, 0) << in.toStdString();
        ASSERT_EQ(convert(in, layered, textLayer()).exitCode, 0) << in.toStdString();
        const QByteArray picture = pictureData(plain);
        EXPECT_FALSE(picture.isEmpty()) << in.toStdString();
        EXPECT_EQ(pictureData(layered), picture) << in.toStdString();
        EXPECT_EQ(readPdfInfo(layered).pageSize, readPdfInfo(plain).pageSize) << in.toStdString();
        EXPECT_EQ(differingPixels(renderPdfPage(layered, 0, 50), renderPdfPage(plain, 0, 50)), 0)
            << "the text layer shows: " << in.toStdString();
        EXPECT_TRUE(wordsOf(plain).isEmpty()) << in.toStdString();
        EXPECT_FALSE(wordsOf(layered).isEmpty()) << in.toStdString();
    }
}

// The pictures' data of a PDF as pdfimages gives it out (-all: G4 and JPEG data as stored).
QList<QByteArray> storedPictures(const QString& pdf, const QString& folder) {
    QDir().mkpath(folder);
    runTool(QStringLiteral("pdfimages"),
            {QStringLiteral("-all"), pdf, folder + QStringLiteral("/p")});
    QList<QByteArray> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        out << TempDir::read(folder + QLatin1Char('/') + name);
    return out;
}

// A scan kept as a PDF (pages that hold only their pictures) gets the text layer laid over its
// pages as they are shown, also when the job turns them; its pictures keep their data byte for
// byte, as without the layer.
TEST_F(ConverterTest, APdfThatHoldsOnlyAScanGetsItsTextLayer) {
    const QString tif = dir.file(QStringLiteral("drawing.tif"));
    writeScan(tif, scannedDrawing(kNumber, kTitle, {300, 1, 90, 0, 1}), 300);
    const QString scan = dir.file(QStringLiteral("scan.pdf"));
    ASSERT_EQ(convert(tif, scan).exitCode, 0);
    ASSERT_TRUE(wordsOf(scan).isEmpty());
    for (const char* rotation : {"0", "90"}) {
        const QString name = QLatin1String(rotation);
        const QMap<QString, QString> turn = {{QStringLiteral("ROTATION"), name}};
        const QString plain = dir.file(QStringLiteral("plain") + name + QStringLiteral(".pdf"));
        const QString layered = dir.file(QStringLiteral("text") + name + QStringLiteral(".pdf"));
        ASSERT_EQ(convert(scan, plain, turn).exitCode, 0) << rotation;
        const RunResult r = convert(scan, layered, textLayer(turn));
        ASSERT_EQ(r.exitCode, 0) << rotation << ": " << r.stdErr.toStdString();
        EXPECT_TRUE(notesOf(r).isEmpty()) << r.stdOut.toStdString();
        const QStringList found = texts(wordsOf(layered));
        EXPECT_TRUE(found.contains(kNumber)) << rotation << ": " << found.join(' ').toStdString();
        for (const QString& word : kTitle.split(QLatin1Char(' ')))
            EXPECT_TRUE(found.contains(word)) << rotation << " lacks " << word.toStdString();
        const QList<QByteArray> pictures = storedPictures(plain, plain + QStringLiteral(".img"));
        EXPECT_FALSE(pictures.isEmpty()) << rotation;
        EXPECT_EQ(storedPictures(layered, layered + QStringLiteral(".img")), pictures) << rotation;
        EXPECT_EQ(readPdfInfo(layered).pageSize, readPdfInfo(plain).pageSize) << rotation;
    }
}

// A document that holds its own text already keeps it as it is.
TEST_F(ConverterTest, ADocumentThatHoldsTextIsLeftAlone) {
    const QString in = dir.file(QStringLiteral("typed.pdf"));
    writePdf(in, 2, QSizeF(595, 842));
    const QString out = dir.file(QStringLiteral("published.pdf"));
    const RunResult r = convert(in, out, textLayer());
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    EXPECT_EQ(TempDir::read(out), TempDir::read(in));
    EXPECT_TRUE(notesOf(r).isEmpty()) << r.stdOut.toStdString();
}

// A missing language pack, languages that name no pack (nor a file outside the packs' folder),
// a page too large for the recogniser and a page whose time runs out: the document is
// published, its picture as always, without text, and the note says why.
TEST_F(ConverterTest, PagesThatCannotBeReadArePublishedWithoutTextAndSayWhy) {
    const QString letter = dir.file(QStringLiteral("letter.tif"));
    writeScan(letter, scannedLetter({300, 1, 0, 0, 1}), 300);
    const QString strip = dir.file(QStringLiteral("strip.tif"));
    writeTiff(strip, {{40000, 64, 1, 300}}, COMPRESSION_CCITTFAX4);
    struct Case {
        const char* name;
        QString in;
        QMap<QString, QString> values;
        QString because;
    };
    const Case cases[] = {
        {"missing language", letter,
         textLayer({{QStringLiteral("OCRLANG"), QStringLiteral("eng+qqq")}}),
         QStringLiteral(
             "is published without a text layer: the language pack qqq is not installed")},
        {"not a language name", letter,
         textLayer({{QStringLiteral("OCRLANG"), QStringLiteral("../../etc/eng")}}),
         QStringLiteral("is published without a text layer: \"../../etc/eng\" does not name "
                        "language packs")},
        {"too large", strip, textLayer(),
         QStringLiteral(
             "Page 1 of %1 is published without text: the page (40000 x 64 pixels) is too "
             "large to recognise")
             .arg(strip)},
        {"time-out", letter, textLayer({{QStringLiteral("OCRTIMEOUT"), QStringLiteral("0.001")}}),
         QStringLiteral("Page 1 of %1 is published without text: recognising the page took longer "
                        "than 0.001 s")
             .arg(letter)},
    };
    for (const Case& c : cases) {
        const QString pdf = dir.file(QLatin1String(c.name) + QStringLiteral(".pdf"));
        const QString plain = dir.file(QLatin1String(c.name) + QStringLiteral(" plain.pdf"));
        const RunResult r = convert(c.in, pdf, c.values);
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.stdErr.toStdString();
        const QStringList notes = notesOf(r);
        ASSERT_EQ(notes.size(), 1) << c.name << ": " << r.stdOut.toStdString();
        EXPECT_TRUE(notes.first().contains(c.because))
            << c.name << ": " << notes.first().toStdString();
        EXPECT_TRUE(wordsOf(pdf).isEmpty()) << c.name;
        ASSERT_EQ(convert(c.in, plain).exitCode, 0) << c.name;
        EXPECT_EQ(pictureData(pdf), pictureData(plain)) << c.name;
        EXPECT_FALSE(QFile::exists(reportPath(QStringLiteral("T1")))) << c.name;
    }
}

// A kept converter loads the recogniser on the first job that asks for a text layer and keeps
// it; a job's notes come before its answer, and the jobs after it are read as before.
TEST_F(ConverterTest, ServedJobsLoadTheRecogniserOnceAndSendNotesBeforeTheirAnswer) {
    const QString drawing = dir.file(QStringLiteral("drawing.tif"));
    writeScan(drawing, scannedDrawing(kNumber, kTitle, {300, 1, 0, 0, 1}), 300);
    QProcess serving;
    serving.start(programFolder() + QStringLiteral("/zuzavizar"), {QStringLiteral("--serve")});
    ASSERT_TRUE(serving.waitForStarted());
    const auto answer = [&serving]() {
        while (!serving.canReadLine())
            if (!serving.waitForReadyRead(60000)) return QByteArray("no answer");
        return serving.readLine().trimmed();
    };
    const auto job = [&](const QString& out, const QString& more) {
        serving.write(QStringLiteral("[FILEIN=%1][FILEOUT=%2][PID=S1]%3\n")
                          .arg(drawing, dir.file(out), more)
                          .toUtf8());
    };
    const auto recogniserLoaded = [&serving] {
        return TempDir::read(QStringLiteral("/proc/%1/maps").arg(serving.processId()))
            .contains("libtesseract");
    };
    EXPECT_EQ(answer(), "zuzavizar serving");
    job(QStringLiteral("plain.pdf"), QString());
    EXPECT_EQ(answer(), "ok");
    EXPECT_FALSE(recogniserLoaded());
    job(QStringLiteral("first.pdf"), QStringLiteral("[OCR=True]"));
    EXPECT_EQ(answer(), "ok");
    EXPECT_TRUE(recogniserLoaded());
    job(QStringLiteral("missing.pdf"), QStringLiteral("[OCR=True][OCRLANG=qqq]"));
    const QByteArray note = answer();
    EXPECT_TRUE(note.startsWith("note ") && note.contains("the language pack qqq is not installed"))
        << note.toStdString();
    EXPECT_EQ(answer(), "ok");
    job(QStringLiteral("second.pdf"), QStringLiteral("[OCR=True]"));
    EXPECT_EQ(answer(), "ok");
    serving.closeWriteChannel();
    EXPECT_TRUE(serving.waitForFinished(10000));
    EXPECT_TRUE(texts(wordsOf(dir.file(QStringLiteral("second.pdf")))).contains(kNumber));
    EXPECT_TRUE(wordsOf(dir.file(QStringLiteral("missing.pdf"))).isEmpty());
}

TEST_F(ConverterTest, LanguagesListsTheInstalledLanguagePacks) {
    const RunResult r = runArguments({QStringLiteral("--languages")});
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    const QStringList lines = r.stdOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QLatin1String("folder /"))) << lines.first().toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("eng"))) << r.stdOut.toStdString();
}
