/*
 * Turns a document record into the texts that its named fields stand for, and completes a record
 * once its row is read. fnGetDocValue looks the name up in a table of getters built on first use,
 * which return a stored text or derive one, such as a shortened number, a date or a time span.
 * finishDocumentRecord should run before values are asked for, since it supplies the revision text
 * whose length decides how much of the document number is cut off.
 */
#include "publish/document_record.h"

#include <QHash>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "platform/message_service.h"

namespace vpub {

QString trimSpaces(const QString& value) {
    const QChar blank = QLatin1Char(' ');
    // In "  A 1 ", six characters long, first stops at 2 and last at 5, so "A 1" remains. The
    // second loop's bound matters for text that is all blanks: both indexes meet at the end and
    // the result is empty.
    qsizetype first = 0, last = value.size();
    while (first < last && value[first] == blank) ++first;
    while (last > first && value[last - 1] == blank) --last;
    return value.mid(first, last - first);
}

QString fnCleanValue(const QString& value) {
    if (value.contains(QChar(0))) return {};
    return trimSpaces(value);
}

// Only the suffix's length counts, its text is not compared: "AB-123-02" with "02" first gives
// "AB-123-" and then "AB-123". An empty suffix still costs the number one trailing separator.
QString fnShortDocNo(const QString& documentNumber, const QString& suffix) {
    if (suffix.size() > documentNumber.size())
        throw std::out_of_range("the revision is longer than the document number");
    QString shortNo = documentNumber.left(documentNumber.size() - suffix.size());
    static const QString separators = QStringLiteral("-/_\\.,+");
    if (!shortNo.isEmpty() && separators.contains(shortNo.back())) shortNo.chop(1);
    return shortNo;
}

QString documentDateText(const QDateTime& value) {
    return value.date().toString(QStringLiteral("dd-MM-yyyy"));
}

QString timeSpanText(double days) {
    // Only the time of day counts: the fraction of the day, to the nearest second.
    const double fraction = days - std::floor(days);
    // Rounding can reach a full day, which the remainder turns back to 0: 0.999999 gives 86400
    // seconds and so "00:00:00". Because floor rounds down, -0.25 counts as 0.75, or "18:00:00".
    const auto seconds = static_cast<int>(std::llround(fraction * 86400.0) % 86400);
    return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

namespace {

using Getter = std::function<QString(const DocumentRecord&)>;

// "03~draft" gives "03", and text that starts with a tilde gives an empty result.
QString revisionUpToTilde(const DocumentRecord& r) {
    const qsizetype tilde = r.Revdescription.indexOf(QLatin1Char('~'));
    return tilde < 0 ? r.Revdescription : r.Revdescription.left(tilde);
}

// Measures the whole revision text, including what follows a tilde. When that is longer than the
// number, the exception is caught in fnGetDocValue.
QString shortNumber(const DocumentRecord& r) {
    return fnShortDocNo(fnCleanValue(r.Dwgno), fnCleanValue(r.Revdescription));
}

// Keys must be in upper case, because the lookup converts the requested name to upper case first.
const QHash<QString, Getter>& getters() {
    static const QHash<QString, Getter> table = [] {
        QHash<QString, Getter> t;
        auto text = [&t](std::initializer_list<const char*> names, QString DocumentRecord::*field) {
            for (const char* n : names)
                t.insert(QString::fromLatin1(n),
                         [field](const DocumentRecord& r) { return r.*field; });
        };
        text({"TITLE"}, &DocumentRecord::title);
        text({"DWGNO"}, &DocumentRecord::Dwgno);
        text({"SHEETNO"}, &DocumentRecord::Sheetno);
        text({"ISSUE"}, &DocumentRecord::issue);
        text({"PROJECT"}, &DocumentRecord::project);
        text({"DRAWNBY", "NAMES"}, &DocumentRecord::drawnby);
        text({"DRGTYPE"}, &DocumentRecord::Drgtype);
        text({"CUSTOMER"}, &DocumentRecord::Customer);
        text({"DSIZE"}, &DocumentRecord::Dsize);
        text({"DRGNO"}, &DocumentRecord::drgno);
        text({"EXT"}, &DocumentRecord::Ext);
        text({"ISSUEBY"}, &DocumentRecord::Issueby);
        text({"NOTES"}, &DocumentRecord::Notes);
        text({"ONLINE"}, &DocumentRecord::online);
        text({"PARTNO"}, &DocumentRecord::PartNo);
        text({"REGISTER"}, &DocumentRecord::Drawingregister);
        text({"SCALE"}, &DocumentRecord::Scale);
        text({"SEED", "SEEDFILE"}, &DocumentRecord::SeedFile);
        text({"USE"}, &DocumentRecord::Use);
        text({"FILEDESC"}, &DocumentRecord::FileDesc);
        text({"LOCATION"}, &DocumentRecord::Location);
        text({"LOCATIONNOTE"}, &DocumentRecord::Locationnote);
        text({"DBSOURCE"}, &DocumentRecord::DBSOURCE);
        text({"APP"}, &DocumentRecord::APP);
        for (const char* n : {"SHORTDWGNO", "SHORTDWG"})
            t.insert(QString::fromLatin1(n), shortNumber);
        for (const char* n : {"REVD", "REVDESCRIPTION", "REVDESC"})
            t.insert(QString::fromLatin1(n), revisionUpToTilde);
        t.insert(QStringLiteral("DATE"),
                 [](const DocumentRecord& r) { return documentDateText(r.Date); });
        t.insert(QStringLiteral("ISSDATE"),
                 [](const DocumentRecord& r) { return documentDateText(r.IssDate); });
        t.insert(QStringLiteral("TIMETAKEN"),
                 [](const DocumentRecord& r) { return timeSpanText(r.Timetaken); });
        t.insert(QStringLiteral("IREV"),
                 [](const DocumentRecord& r) { return QString::number(r.Irev); });
        t.insert(QStringLiteral("NOSHEET"),
                 [](const DocumentRecord& r) { return QString::number(r.Nosheet); });
        for (int i = 0; i < 10; ++i)
            t.insert(QStringLiteral("PXUSER%1").arg(i + 1),
                     [i](const DocumentRecord& r) { return r.Pxuser[i]; });
        return t;
    }();
    return table;
}

}  // namespace

QString fnGetDocValue(const QString& name, const DocumentRecord& record, MessageService& messages,
                      QString* error) {
    // Comes before the lookup, so a record without a number gives back even an unknown name with
    // no message.
    if (fnCleanValue(record.Dwgno).isEmpty()) return name;
    const auto it = getters().constFind(name.toUpper());
    if (it == getters().constEnd()) {
        messages.show(QString(), QLatin1String("Couldnt find value for ") + name);
        return {};
    }
    try {
        return fnCleanValue((*it)(record));
    } catch (const std::exception& e) {
        // Written only on failure, so a caller that reuses the string has to clear it beforehand.
        if (error) *error = QString::fromUtf8(e.what());
        return {};
    }
}

void finishDocumentRecord(DocumentRecord& record, const QString& normalisedDbSource) {
    record.DBSOURCE = normalisedDbSource;
    if (record.Approved.isEmpty() ||
        record.Approved.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0)
        record.Approved = QStringLiteral("Not Approved");
    // Rev 3 becomes "03" and 12 stays "12". A revision text of blanks, or one holding a NUL,
    // counts as missing.
    if (fnCleanValue(record.Revdescription).isEmpty()) {
        const QString rev = QString::number(record.Rev);
        record.Revdescription = rev.size() == 1 ? QLatin1Char('0') + rev : rev;
    }
    // Nothing is put between the two parts, so a dot has to come from the stored values.
    record.FileName = trimSpaces(record.FileDesc) + trimSpaces(record.Ext);
}

}  // namespace vpub
