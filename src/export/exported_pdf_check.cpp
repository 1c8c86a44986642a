/*
 * Judges a finished PDF and counts the pages of the file it was made from. Both functions treat a
 * count below 0 as unknown, so the -1 of fnSourcePageCount can be passed on as expectedPages and
 * merely skips the comparison.
 */
#include "export/exported_pdf_check.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>

#include "filecheck/pdf_check.h"

namespace vpub {

QString fnCheckExportedPdf(const QString& path, int expectedPages) {
    const PdfFileCheck check = fnCheckPdfFile(path);
    const QString unreadable = QStringLiteral("Exported file is unreadable: ");
    if (!check.problem.isEmpty()) return unreadable + check.problem;
    if (expectedPages >= 0 && check.pages >= 0 && check.pages != expectedPages)
        return unreadable +
               QStringLiteral("it has %1 pages instead of %2").arg(check.pages).arg(expectedPages);
    return {};
}

int fnSourcePageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    // Peeking leaves the read position at 0, so the readAll below still gets the whole file.
    const QByteArray head = file.peek(5);
    if (head.startsWith("%PDF-")) return fnPdfPages(path);
    if (!head.startsWith("%!")) return -1;
    const QByteArray b = file.readAll();
    // The header's count, or the trailer's (the last one) when the header says "(atend)".
    static const QRegularExpression pages(QStringLiteral("^%%Pages:[ \\t]*(\\S*)"),
                                          QRegularExpression::MultilineOption);
    const QString text = QString::fromLatin1(b);
    QString header, last;
    // With "%%Pages: (atend)" first and "%%Pages: 12" later, header stays "(atend)" and last
    // becomes "12", which gives 12.
    for (auto it = pages.globalMatch(text); it.hasNext();) {
        const QString value = it.next().captured(1);
        if (header.isEmpty()) header = value;
        last = value;
    }
    bool ok = false;
    const int stated = (header == QLatin1String("(atend)") ? last : header).toInt(&ok);
    if (ok) return stated;
    // Reached when the stated count is missing or not a number; the colon keeps "%%Pages:" lines
    // out of this count.
    static const QRegularExpression page(QStringLiteral("^%%Page:"),
                                         QRegularExpression::MultilineOption);
    int count = 0;
    for (auto it = page.globalMatch(text); it.hasNext(); it.next()) ++count;
    return count > 0 ? count : -1;
}

}  // namespace vpub
