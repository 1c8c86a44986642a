#include "support/pdf_facts.h"

#include <poppler-qt6.h>
#include <QProcess>
#include <QRegularExpression>
#include <memory>

namespace vpub::test {

namespace {

void addOutline(const QVector<Poppler::OutlineItem>& items, QStringList& titles) {
    for (const Poppler::OutlineItem& item : items) {
        titles << item.name();
        addOutline(item.children(), titles);
    }
}

}  // namespace

PdfFacts readPdfFacts(const QString& path) {
    PdfFacts facts;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked()) return facts;
    facts.read = true;
    const Poppler::Document::PdfVersion version = document->getPdfVersion();
    facts.version = QStringLiteral("%1.%2").arg(version.major).arg(version.minor);
    for (int n = 0; n < document->numPages(); ++n) {
        const std::unique_ptr<Poppler::Page> page = document->page(n);
        if (!page) continue;
        facts.pageSizes << page->pageSizeF().toSize();
        for (const auto& link : page->links())
            if (link->linkType() == Poppler::Link::Browse)
                facts.links << static_cast<const Poppler::LinkBrowse&>(*link).url();
    }
    addOutline(document->outline(), facts.bookmarks);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    text.waitForFinished(60000);
    static const QRegularExpression space(QStringLiteral("\\s+"));
    facts.words = QString::fromUtf8(text.readAllStandardOutput()).split(space, Qt::SkipEmptyParts);
    return facts;
}

QString listDifference(const QStringList& expected, const QStringList& actual) {
    QString out;
    for (qsizetype i = 0; i < qMax(expected.size(), actual.size()); ++i)
        if (expected.value(i) != actual.value(i))
            out += QStringLiteral("\n  #%1 expected \"%2\", found \"%3\"")
                       .arg(i)
                       .arg(expected.value(i), actual.value(i));
    return out;
}

}  // namespace vpub::test
