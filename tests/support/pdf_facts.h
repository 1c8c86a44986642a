#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// What a reader of a published PDF finds in it: its pages and their sizes, its words, where its
// links lead and its bookmarks.
namespace vpub::test {

struct PdfFacts {
    bool read = false;       // false: the file could not be read as a PDF
    QList<QSize> pageSizes;  // in points, rounded, one for each page
    QStringList words;       // pdftotext's reading, split at white space
    QStringList links;       // the targets of the pages' web links, in page order
    QStringList bookmarks;   // the titles of the outline, depth first
    QString version;         // "1.4"
};
PdfFacts readPdfFacts(const QString& path);

// The two lists side by side where they differ, for a failure message.
QString listDifference(const QStringList& expected, const QStringList& actual);

}  // namespace vpub::test
