// Date-time text as the SQLite files store it, and the other forms that are read.
#include <QDateTime>

#include <gtest/gtest.h>

#include "database/column_types.h"

using namespace vpub;

TEST(DateTimeText, StoredAndOtherFormsAreReadAndWrittenInTheStoredForm) {
    const struct {
        const char* text;
        const char* stored;  // "" when the text is no date-time
    } cases[] = {
        {"2024-02-29 13:45:07", "2024-02-29 13:45:07"},
        {" 1899-12-30 00:00:00 ", "1899-12-30 00:00:00"},
        {"2024-02-29T13:45:07", "2024-02-29 13:45:07"},
        {"2024-02-29T13:45:07.123", "2024-02-29 13:45:07"},
        {"2024-02-29 13:45", "2024-02-29 13:45:00"},
        {"2024-02-29", "2024-02-29 00:00:00"},
        {"2023-02-29 13:45:07", ""},
        {"2024-02-29 24:00:00", "2024-03-01 00:00:00"},  // ISO 8601 end of day
        {"2024-02-29 1x:45:07", ""},
        {"29/02/2024", ""},
    };
    for (const auto& c : cases) {
        const QDateTime d = parseDateTimeText(QLatin1String(c.text));
        // An empty stored text marks an input that must be refused, such as 29 February 2023;
        // dateTimeText must then turn the invalid date-time into empty text.
        EXPECT_EQ(d.isValid(), c.stored[0] != '\0') << c.text;
        EXPECT_EQ(dateTimeText(d), QLatin1String(c.stored)) << c.text;
    }
    // Checked against a separately built value, since a parse and a write that err in the same way
    // would still agree above.
    EXPECT_EQ(parseDateTimeText(QStringLiteral("2024-02-29 13:45:07")),
              QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7)));
    // A five-digit year overflows the four places of yyyy, so the expected text is whatever Qt's
    // own formatting gives.
    EXPECT_EQ(dateTimeText(QDateTime(QDate(12345, 1, 2), QTime(3, 4, 5))),
              QDateTime(QDate(12345, 1, 2), QTime(3, 4, 5))
                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}
