/*
 * Checks how the values of a document are cleaned, derived, looked up by name and matched against
 * selection rules. Most tests start from one sample record, completed by finishDocumentRecord, and
 * read it through fnGetDocValue or fnCheckSelections. Both report unknown names through a message
 * service, which is a recording one here, so the tests can count what would have been shown. The
 * last test covers the decisions made from the number of matching rules.
 */
#include <gtest/gtest.h>

#include "publish/document_record.h"
#include "publish/selection_rules.h"
#include "support/recording_messages.h"

using namespace vpub;
using vpub::test::RecordingMessages;

namespace {

DocumentRecord sampleDocument() {
    DocumentRecord r;
    r.Dwgno = QStringLiteral("AB-1234-03");
    r.Sheetno = QStringLiteral("1");
    r.title = QStringLiteral("Pump housing");
    r.Drgtype = QStringLiteral("ASSEMBLY");
    r.APP = QStringLiteral("CAD");
    r.Rev = 3;
    r.Date = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    r.IssDate = QDateTime(QDate(2026, 12, 15), QTime(9, 30));
    // Time taken is a number of days: the half is 12 hours and 1/86400 is one second. It reads as
    // 12:00:01, without the whole day.
    r.Timetaken = 1.5 + 1.0 / 86400.0;
    // The array counts from 0 but the names from 1, so this value is read as PXUSER10.
    r.Pxuser[9] = QStringLiteral("tenth");
    r.Nosheet = 4;
    // Has to come after the fields are set, because it derives others from them: Rev 3 gives the
    // revision text "03".
    finishDocumentRecord(r, QStringLiteral("MAIN"));
    return r;
}

}  // namespace

TEST(CleanValue, TrimsAndDropsTextWithNul) {
    EXPECT_EQ(fnCleanValue(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    // A NUL anywhere empties the whole value; the text before it is not kept.
    EXPECT_EQ(fnCleanValue(QStringLiteral("ab") + QChar(0) + QStringLiteral("c")), QString());
}

// The suffix goes first, then at most one separator left at the end. "AB-1234-03" with "3" becomes
// "AB-1234-0", which ends in a digit, so nothing more is cut. With an empty suffix a trailing
// separator still goes, but the plus inside "X+Y." stays.
TEST(ShortDocNo, CutsSuffixAndOneSeparator) {
    const struct {
        const char* number;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {"AB-1234-03", "03", "AB-1234"},
        {"AB-1234-B", "B", "AB-1234"},
        {"AB-1234-03", "3", "AB-1234-0"},
        {"AB1234", "", "AB1234"},
        {"AB1234-", "", "AB1234"},
        {"X+Y.", "", "X+Y"},
        {"AB", "AB", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fnShortDocNo(QString::fromLatin1(c.number), QString::fromLatin1(c.suffix)),
                  QString::fromLatin1(c.expected))
            << c.number << " / " << c.suffix;
    // A suffix longer than the number can't be cut off and throws.
    EXPECT_THROW(fnShortDocNo(QStringLiteral("A"), QStringLiteral("AB")), std::out_of_range);
}

TEST(DocumentRecord, FinishingRules) {
    DocumentRecord r;
    r.Rev = 3;
    // The blanks around both parts must go before they are joined, or they would end up inside the
    // file name.
    r.FileDesc = QStringLiteral(" /data/x ");
    r.Ext = QStringLiteral(".TIF ");
    finishDocumentRecord(r, QStringLiteral("MAIN"));
    EXPECT_EQ(r.Revdescription, QStringLiteral("03"));
    EXPECT_EQ(r.Approved, QStringLiteral("Not Approved"));
    EXPECT_EQ(r.FileName, QStringLiteral("/data/x.TIF"));

    DocumentRecord r2;
    // Only the missing digit is padded: 3 becomes "03", while -1 already has two characters. An
    // Approved value that is already set is kept.
    r2.Rev = -1;
    r2.Approved = QStringLiteral("Yes");
    finishDocumentRecord(r2, QStringLiteral("ARCH"));
    EXPECT_EQ(r2.Revdescription, QStringLiteral("-1"));
    EXPECT_EQ(r2.Approved, QStringLiteral("Yes"));
    EXPECT_EQ(r2.DBSOURCE, QStringLiteral("ARCH"));
}

TEST(GetDocValue, NamesAndForms) {
    const DocumentRecord r = sampleDocument();
    RecordingMessages messages;
    // Names are matched without regard to case. The short number is "AB-1234-03" without its
    // revision "03" and the dash before it. Dates put the day first, as 15-12-2026 shows, and drop
    // the time of day.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"title", "Pump housing"},
        {"Title", "Pump housing"},
        {"SHORTDWGNO", "AB-1234"},
        {"SHORTDWG", "AB-1234"},
        {"REVD", "03"},
        {"DATE", "01-01-1900"},
        {"ISSDATE", "15-12-2026"},
        {"TIMETAKEN", "12:00:01"},
        {"PXUSER10", "tenth"},
        {"NOSHEET", "4"},
        {"DBSOURCE", "MAIN"},
        {"IREV", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fnGetDocValue(QString::fromLatin1(c.name), r, messages),
                  QString::fromLatin1(c.expected))
            << c.name;
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(GetDocValue, UnknownNameEmptyNumberAndFailure) {
    DocumentRecord r = sampleDocument();
    RecordingMessages messages;
    EXPECT_EQ(fnGetDocValue(QStringLiteral("Titel"), r, messages), QString());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Couldnt find value for Titel"));

    // Only the part before the tilde is the revision; the rest is its description.
    r.Revdescription = QStringLiteral("B~first issue");
    EXPECT_EQ(fnGetDocValue(QStringLiteral("REVD"), r, messages), QStringLiteral("B"));

    // At 25 characters this revision is longer than the 10 of the document number, so cutting it
    // off fails. The lookup turns that into an empty value and an error text instead of letting an
    // exception out.
    r.Revdescription = QStringLiteral("A-VERY-LONG-REVISION-TEXT");
    QString error;
    EXPECT_EQ(fnGetDocValue(QStringLiteral("SHORTDWGNO"), r, messages, &error), QString());
    EXPECT_FALSE(error.isEmpty());

    DocumentRecord blank;
    // A known field without a value gives back its own name, unlike an unknown name, which gives
    // an empty text and a message.
    EXPECT_EQ(fnGetDocValue(QStringLiteral("TITLE"), blank, messages), QStringLiteral("TITLE"));
}

TEST(SelectionRules, ParsingAndMatching) {
    const DocumentRecord r = sampleDocument();
    RecordingMessages messages;
    // Values are compared without regard to case, but blanks count, so ' Assembly' does not match.
    // LIKE is no pattern search: 'ASS%' is compared as it stands. A date is compared in its
    // displayed form.
    const struct {
        const char* rule;
        long expected;
    } cases[] = {
        {"[DRGTYPE]='Assembly'", 1},   {"[DRGTYPE]=' Assembly'", 0}, {"[DRGTYPE] LIKE 'ASS%'", 0},
        {"[Drgtype] = 'ASSEMBLY'", 1}, {"[DATE]='01-01-1900'", 1},   {"[APP]='OFFICE'", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fnCheckSelections(r, {QString::fromLatin1(c.rule)}, messages), c.expected)
            << c.rule;
    EXPECT_EQ(fnCheckSelections(
                  r, {QStringLiteral("[APP]='CAD'"), QStringLiteral("[APP]='OFFICE'")}, messages),
              1);

    QString field, value;
    // The field is what stands between the brackets and the value what stands between the first
    // two quotes. Text before the bracket and the operator are passed over, and a doubled quote
    // ends the value, so 'it''s' gives "it".
    subParseCriterion(QStringLiteral("x [A B]  <> 'it''s'"), field, value);
    EXPECT_EQ(field, QStringLiteral("A B"));
    EXPECT_EQ(value, QStringLiteral("it"));
    for (const char* bad : {"DRGTYPE='A'", "[DRGTYPE='A'", "[DRGTYPE]='A", "[DRGTYPE]=A"})
        EXPECT_THROW(subParseCriterion(QString::fromLatin1(bad), field, value), BadSelectionRule)
            << bad;
}

TEST(SelectionRules, UnknownFieldMatchesOnlyEmptyValue) {
    const DocumentRecord r = sampleDocument();
    RecordingMessages messages;
    // The unknown field counts as empty, so it equals '' but not 'x'. Each of the two rules shows
    // its own message.
    EXPECT_EQ(
        fnCheckSelections(r, {QStringLiteral("[NOPE]=''"), QStringLiteral("[NOPE]='x'")}, messages),
        1);
    EXPECT_EQ(messages.shown.size(), 2);
}

TEST(SelectionRules, Decisions) {
    EXPECT_FALSE(passesSelections(0));
    EXPECT_TRUE(passesSelections(1));
    // all must match unless match-any; an empty list lets everything through
    EXPECT_TRUE(passesAdditionalSelections(0, 0, false));
    // The arguments are the rules matched, the rules given and whether one match is enough: 1 of 2
    // fails here but passes below with match-any.
    EXPECT_FALSE(passesAdditionalSelections(1, 2, false));
    EXPECT_TRUE(passesAdditionalSelections(2, 2, false));
    EXPECT_TRUE(passesAdditionalSelections(1, 2, true));
    EXPECT_FALSE(passesAdditionalSelections(0, 2, true));
    EXPECT_TRUE(passesAdditionalSelections(0, 0, true));
}
