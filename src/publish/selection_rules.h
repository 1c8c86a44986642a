#pragma once

#include <QString>
#include <stdexcept>

#include "config/records.h"

namespace vpub {

class MessageService;
struct DocumentRecord;

// A rule that cannot be split into a field name and a quoted value.
struct BadSelectionRule : std::runtime_error {
    explicit BadSelectionRule(const QString& rule);
    QString rule;
};

// Splits "[FIELD] any operator 'value'" into the field name and the value (kept as written).
void subParseCriterion(const QString& rule, QString& fieldName, QString& value);

// How many rules of the list the document matches (values compared ignoring letter case).
// Every rule is tested. Throws BadSelectionRule for a rule that cannot be split.
long fnCheckSelections(const DocumentRecord& record, const SelectionList& rules,
                       MessageService& messages);

// The decisions of the run on the two counts.
bool passesSelections(long count);
bool passesAdditionalSelections(long count, qsizetype ruleCount, bool blnMatchAny);

}  // namespace vpub
