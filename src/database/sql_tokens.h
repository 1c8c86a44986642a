#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vpub::sql {

// SQL text as the callers write it: Access style, identifiers in [brackets] (double quotes and
// back-quotes work too), values as "?" placeholders. The backends turn the tokens into their
// own dialect; nothing else ever edits SQL text.
struct Token {
    enum Kind { Word, Ident, String, Number, Param, Symbol, Space };
    Kind kind;
    QString text;  // Ident: the bare name; String: with its quotes; others: as written
    bool isWord(const char* upperWord) const;
    bool isSymbol(char c) const { return kind == Symbol && text == QLatin1Char(c); }
};
using Tokens = QList<Token>;

// Splits a statement. Throws DbError(BadStatement) for comments, a second statement after ";",
// or an unterminated quote; DbError(BadIdentifier) for a quoted name that is not plain.
Tokens tokenize(const QString& statement);

// The parts of "SELECT [TOP n] cols FROM table [WHERE ...] [ORDER BY ...]" over one table.
struct SimpleSelect {
    QStringList columns;  // empty for "*"
    QString table;
    Tokens where;    // without the keyword
    Tokens orderBy;  // without the keywords
    int top = -1;
};
// std::nullopt when the statement is not of that form (joins, functions, groups, ...).
std::optional<SimpleSelect> parseSimpleSelect(const Tokens& tokens);

// The tokens joined again as written (identifiers in [brackets]).
QString joinTokens(const Tokens& tokens);

// "DELETE * FROM" becomes "DELETE FROM" (the form every server accepts).
void dropDeleteStar(Tokens& tokens);
// Takes "TOP n" out of a leading "SELECT TOP n"; returns n, or -1 when there is none.
int takeTop(Tokens& tokens);

// Index of the next token after `from` that is not a blank, or tokens.size().
qsizetype nextSolid(const Tokens& tokens, qsizetype from);

}  // namespace vpub::sql
