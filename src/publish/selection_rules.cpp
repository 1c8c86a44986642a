/*
 * Counts how many selection rules one document matches, splitting each rule as it is tested, and
 * leaves the yes or no to two separate decisions on that count.
 */
#include "publish/selection_rules.h"

#include "publish/document_record.h"

namespace vpub {

BadSelectionRule::BadSelectionRule(const QString& r)
    : std::runtime_error((QLatin1String("Selection rule cannot be read: ") + r).toStdString()),
      rule(r) {}

void subParseCriterion(const QString& rule, QString& fieldName, QString& value) {
    const qsizetype open = rule.indexOf(QLatin1Char('['));
    const qsizetype close = open < 0 ? -1 : rule.indexOf(QLatin1Char(']'), open);
    if (close < 0) throw BadSelectionRule(rule);
    // The first quote is looked for from the field name's last character onward.
    const qsizetype firstQuote = rule.indexOf(QLatin1Char('\''), std::max(open + 1, close - 1));
    const qsizetype secondQuote =
        firstQuote < 0 ? -1 : rule.indexOf(QLatin1Char('\''), firstQuote + 1);
    if (secondQuote < 0) throw BadSelectionRule(rule);
    // In "[TYPE] = 'Memo'" the brackets stand at 0 and 5 and the quotes at 9 and 14, which gives
    // TYPE and Memo.
    fieldName = rule.mid(open + 1, close - open - 1);
    value = rule.mid(firstQuote + 1, secondQuote - firstQuote - 1);
}

long fnCheckSelections(const DocumentRecord& record, const SelectionList& rules,
                       MessageService& messages) {
    long count = 0;
    for (const SelectionRule& rule : rules) {
        QString field, value;
        subParseCriterion(rule, field, value);
        if (fnGetDocValue(field, record, messages).compare(value, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

bool passesSelections(long count) {
    return count >= 1;
}

bool passesAdditionalSelections(long count, qsizetype ruleCount, bool blnMatchAny) {
    // An empty rule list passes in both modes: by the explicit test here, and as 0 == 0 below.
    // passesSelections, in contrast, refuses a count of 0.
    if (blnMatchAny) return ruleCount == 0 || count >= 1;
    return count == ruleCount;
}

}  // namespace vpub
