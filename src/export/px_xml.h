#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <map>
#include <optional>
#include <utility>

namespace vpub {

// The elements of an XML document as the view-settings reader needs them: for each element
// name, the first element of that name with its attributes in document order and its text.
class XmlValueDocument {
public:
    struct Element {
        QList<std::pair<QString, QString>> attributes;
        QString text;  // all text inside the element, nested elements included
    };
    // A document that cannot be read or is not well-formed holds no elements.
    bool load(const QString& path);
    bool loadData(const QByteArray& data);
    const Element* first(const QString& name) const;

private:
    std::map<QString, Element> elements_;  // node addresses stay put while reading
};

// The value stored under `name`, typed by the element's "Field_Type" attribute (letter case of
// the type ignored): LONG, DOUBLE and INTEGER give the number the text starts with (a double),
// STRING and unknown types the decoded text, DATE a date, DATETIME the text as it stands,
// BOOLEAN a Boolean. No element, or one without attributes: the empty text. An element whose
// first attribute is not "Field_Type": no value. A DATE or BOOLEAN that cannot be read gives
// an invalid QVariant.
std::optional<QVariant> fnGetXmlValue(const XmlValueDocument& document, const QString& name);

// Undoes the character references the viewer writes (case ignored), then trims blanks from both
// ends. The text is changed in place and returned.
QString fnDecodeXmlText(QString& text);

// The number at the start of a text (blanks skipped), or 0 when it starts with none.
double fnLeadingNumber(const QString& text);

}  // namespace vpub
