/*
 * Turns an XML document into typed values in two stages. Loading flattens the document into a map
 * from element name to the first element of that name, and a lookup then picks a conversion by
 * that element's first attribute. Nesting survives only in that an outer element's text includes
 * the text of the elements inside it. A failed load leaves the map empty, so later lookups answer
 * as for absent elements.
 */
#include "export/px_xml.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "platform/paths.h"

namespace vpub {

bool XmlValueDocument::load(const QString& path) {
    QFile file(toNativePath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        // Drops what an earlier load left, so that values of another document are not taken for
        // this one's.
        elements_.clear();
        return false;
    }
    return loadData(file.readAll());
}

bool XmlValueDocument::loadData(const QByteArray& data) {
    elements_.clear();
    QXmlStreamReader xml(data);
    // A repeated name pushes null rather than nothing, because each end tag pops one entry. From
    // <a><b>1</b><b>2</b></a>, b keeps "1" while a collects "12".
    QList<Element*> open;  // elements being read that are the first of their name (or null)
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.qualifiedName().toString();
            Element* recorded = nullptr;
            if (!elements_.count(name)) {
                recorded = &elements_[name];
                for (const QXmlStreamAttribute& a : xml.attributes())
                    recorded->attributes.append(
                        {a.qualifiedName().toString(), a.value().toString()});
            }
            open.append(recorded);
        } else if (xml.isEndElement() && !open.isEmpty()) {
            open.removeLast();
        } else if (xml.isCharacters()) {
            for (Element* e : open)
                if (e) e->text += xml.text();
        }
    }
    // An error may come after elements were already recorded, so the partial result is thrown
    // away.
    if (xml.hasError()) elements_.clear();
    return !xml.hasError();
}

const XmlValueDocument::Element* XmlValueDocument::first(const QString& name) const {
    const auto it = elements_.find(name);
    return it == elements_.end() ? nullptr : &it->second;
}

double fnLeadingNumber(const QString& text) {
    // What follows the number is ignored: "12.5 mm" gives 12.5, ".5" gives 0.5 and "1,5" gives 1.
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?))"));
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

QString fnDecodeXmlText(QString& text) {
    // The replacements are UTF-8: the pound sign takes two bytes here, which a Latin-1 conversion
    // would turn into two characters.
    static const std::pair<const char*, const char*> references[] = {
        {"&lt;", "<"},   {"&gt;", ">"},          {"&amp;", "&"}, {"&quot;", "\""},
        {"&apos;", "'"}, {"&#163;", "\xC2\xA3"}, {"&#36;", "$"}, {"&#33;", "!"}};
    for (const auto& [from, to] : references)
        text.replace(QLatin1String(from), QString::fromUtf8(to), Qt::CaseInsensitive);
    // Only the space character is trimmed; tabs and line breaks at the ends stay. A text of spaces
    // alone ends with start equal to end and becomes empty.
    qsizetype start = 0, end = text.size();
    while (start < end && text[start] == QLatin1Char(' ')) ++start;
    while (end > start && text[end - 1] == QLatin1Char(' ')) --end;
    text = text.mid(start, end - start);
    return text;
}

namespace {

// The first format that fits wins, and slashed dates are read day first: "03/04/2021" is 3 April.
// An ISO date with a time is the last resort, and its time is dropped.
QVariant dateValue(const QString& text) {
    const QString t = text.trimmed();
    for (const QString& format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd/MM/yyyy"),
                                  QStringLiteral("d/M/yyyy"), QStringLiteral("dd-MM-yyyy")}) {
        const QDate d = QDate::fromString(t, format);
        if (d.isValid()) return d;
    }
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    return dt.isValid() ? QVariant(dt.date()) : QVariant();
}

// Besides the two words, a text that is a number as a whole counts: "-1" and "1" are true, "0" is
// false, "yes" and the empty text are unreadable.
QVariant booleanValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double n = t.toDouble(&ok);
    return ok ? QVariant(n != 0.0) : QVariant();
}

}  // namespace

std::optional<QVariant> fnGetXmlValue(const XmlValueDocument& document, const QString& name) {
    const XmlValueDocument::Element* element = document.first(name);
    if (!element || element->attributes.isEmpty()) return QVariant(QString());
    if (element->attributes.first().first != QLatin1String("Field_Type")) return std::nullopt;
    const QString type = element->attributes.first().second.toUpper();
    // A copy, because fnDecodeXmlText changes its argument and the document must stay as loaded.
    QString text = element->text;
    if (type == QLatin1String("LONG") || type == QLatin1String("DOUBLE") ||
        type == QLatin1String("INTEGER"))
        return QVariant(fnLeadingNumber(text));
    if (type == QLatin1String("DATE")) return dateValue(text);
    if (type == QLatin1String("DATETIME")) return QVariant(text);
    if (type == QLatin1String("BOOLEAN")) return booleanValue(text);
    return QVariant(fnDecodeXmlText(text));
}

}  // namespace vpub
