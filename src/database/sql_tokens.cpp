/*
 * Splits Access-style SQL into tokens and offers small edits and a simple parser over them.
 * tokenize() repeatedly calls readToken, which appends one token and returns the index where the
 * next begins. Quoted runs are consumed whole, so the later functions can look for keywords and
 * symbols without mistaking the content of a string or quoted name for SQL. The helpers that
 * inspect tokens step over blanks with nextSolid.
 */
#include "database/sql_tokens.h"

#include "database/db_error.h"
#include "database/identifiers.h"

namespace vpub::sql {

bool Token::isWord(const char* upperWord) const {
    return kind == Word && text.compare(QLatin1String(upperWord), Qt::CaseInsensitive) == 0;
}

namespace {

[[noreturn]] void refuse(const QString& why) {
    throw DbError(DbErrorKind::BadStatement, why);
}

bool isWordStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
           c == QLatin1Char('#');
}

// Reads a quoted run starting at s[i]; a doubled closing quote stands for itself.
qsizetype quotedEnd(const QString& s, qsizetype i, QChar close, bool doubling) {
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (s[j] != close) continue;
        // With doubling, 'it''s' is one run: the quote at index 3 is followed by another, so both
        // are skipped and the end is index 6. Brackets are read without doubling, so the first ]
        // closes the name.
        if (doubling && j + 1 < s.size() && s[j + 1] == close) {
            ++j;
            continue;
        }
        return j;
    }
    refuse(QStringLiteral("The statement has an unterminated quote"));
}

Token identToken(const QString& name) {
    // Called for its check alone: a name that is not plain throws here, before any backend sees
    // it.
    checkedIdentifier(name);
    return {Token::Ident, name};
}

qsizetype readToken(const QString& s, qsizetype i, Tokens& out) {
    const QChar c = s[i];
    auto runWhile = [&](auto pred) {
        qsizetype j = i;
        while (j < s.size() && pred(s[j])) ++j;
        return j;
    };
    if (c.isSpace()) {
        // Any run of white space, line breaks included, becomes a single one-blank token.
        out.append({Token::Space, QStringLiteral(" ")});
        return runWhile([](QChar x) { return x.isSpace(); });
    }
    if (c == QLatin1Char('[')) {
        const qsizetype end = quotedEnd(s, i, QLatin1Char(']'), false);
        out.append(identToken(s.mid(i + 1, end - i - 1)));
        return end + 1;
    }
    if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
        const qsizetype end = quotedEnd(s, i, c, true);
        QString name = s.mid(i + 1, end - i - 1);
        // The doubled quotes are undone so that the token carries the bare name. String tokens
        // below keep their quotes and doubling, because they are written out again as they stand.
        name.replace(QString(2, c), QString(c));
        out.append(identToken(name));
        return end + 1;
    }
    if (c == QLatin1Char('\'')) {
        const qsizetype end = quotedEnd(s, i, c, true);
        out.append({Token::String, s.mid(i, end - i + 1)});
        return end + 1;
    }
    if (c == QLatin1Char('?')) {
        out.append({Token::Param, QStringLiteral("?")});
        return i + 1;
    }
    if (c.isDigit()) {
        // A sign is not part of the number: -1.5 gives the symbol "-" and the number 1.5.
        const qsizetype end =
            runWhile([](QChar x) { return x.isDigit() || x == QLatin1Char('.'); });
        out.append({Token::Number, s.mid(i, end - i)});
        return end;
    }
    if (isWordStart(c)) {
        const qsizetype end = runWhile(isWordChar);
        out.append({Token::Word, s.mid(i, end - i)});
        return end;
    }
    // Tested after the quote branches, so "--" inside a string is accepted. Outside one it is
    // refused even as arithmetic, as in 5--1.
    const QString two = s.mid(i, 2);
    if (two == QLatin1String("--") || two == QLatin1String("/*"))
        refuse(QStringLiteral("Comments are not accepted in SQL statements"));
    out.append({Token::Symbol, QString(c)});
    return i + 1;
}

}  // namespace

Tokens tokenize(const QString& statement) {
    Tokens out;
    qsizetype i = 0;
    while (i < statement.size()) {
        // Only a semicolon outside quotes arrives here, since readToken has consumed quoted runs
        // whole. Blanks may follow it; anything else is refused.
        if (statement[i] == QLatin1Char(';')) {
            for (qsizetype j = i + 1; j < statement.size(); ++j)
                if (!statement[j].isSpace())
                    refuse(QStringLiteral("Only one SQL statement can be run at a time"));
            break;
        }
        i = readToken(statement, i, out);
    }
    while (!out.isEmpty() && out.back().kind == Token::Space) out.removeLast();
    while (!out.isEmpty() && out.front().kind == Token::Space) out.removeFirst();
    return out;
}

qsizetype nextSolid(const Tokens& tokens, qsizetype from) {
    while (from < tokens.size() && tokens[from].kind == Token::Space) ++from;
    return from;
}

namespace {

bool isName(const Token& t) {
    return t.kind == Token::Ident || t.kind == Token::Word;
}

// Reads "*" or "a, [b], c" up to FROM; false for anything else.
bool readColumns(const Tokens& t, qsizetype& i, QStringList& columns) {
    i = nextSolid(t, i);
    if (i < t.size() && t[i].isSymbol('*')) {
        // Success leaves i on FROM, as in the list branch below; the caller continues from there.
        i = nextSolid(t, i + 1);
        return i < t.size() && t[i].isWord("FROM");
    }
    for (;;) {
        if (i >= t.size() || !isName(t[i]) || t[i].isWord("FROM")) return false;
        columns.append(t[i].text);
        i = nextSolid(t, i + 1);
        if (i < t.size() && t[i].isWord("FROM")) return true;
        // This turns away functions, aliases and qualified names: in COUNT(a) the name is followed
        // by "(", in t.a by ".".
        if (i >= t.size() || !t[i].isSymbol(',')) return false;
        i = nextSolid(t, i + 1);
    }
}

bool isForbiddenInSimple(const Token& t) {
    // SELECT catches subqueries. isWord matches unquoted words only, so a column written [Group]
    // does not disqualify the statement.
    for (const char* w : {"JOIN", "UNION", "GROUP", "HAVING", "SELECT", "INTO", "LIMIT", "FROM"})
        if (t.isWord(w)) return true;
    return false;
}

}  // namespace

std::optional<SimpleSelect> parseSimpleSelect(const Tokens& t) {
    SimpleSelect out;
    qsizetype i = nextSolid(t, 0);
    if (i >= t.size() || !t[i].isWord("SELECT")) return std::nullopt;
    i = nextSolid(t, i + 1);
    if (i < t.size() && t[i].isWord("TOP")) {
        i = nextSolid(t, i + 1);
        if (i >= t.size() || t[i].kind != Token::Number) return std::nullopt;
        out.top = t[i].text.toInt();
        ++i;
    }
    if (!readColumns(t, i, out.columns)) return std::nullopt;
    i = nextSolid(t, i + 1);
    if (i >= t.size() || !isName(t[i])) return std::nullopt;
    out.table = t[i].text;
    i = nextSolid(t, i + 1);
    Tokens* part = nullptr;
    // Until WHERE or ORDER BY has chosen a part, any token ends the parse, which excludes table
    // aliases and comma joins. "SELECT a FROM t WHERE b=? ORDER BY c" puts b=? into where and c
    // into orderBy, each with its surrounding blanks.
    for (; i < t.size(); ++i) {
        if (t[i].isWord("WHERE") && part == nullptr) {
            part = &out.where;
        } else if (t[i].isWord("ORDER") && part != &out.orderBy) {
            const qsizetype by = nextSolid(t, i + 1);
            if (by >= t.size() || !t[by].isWord("BY")) return std::nullopt;
            part = &out.orderBy;
            // Moves onto BY, so the loop's increment starts the part after both keywords.
            i = by;
        } else if (part == nullptr || isForbiddenInSimple(t[i])) {
            return std::nullopt;
        } else {
            part->append(t[i]);
        }
    }
    return out;
}

void dropDeleteStar(Tokens& t) {
    const qsizetype first = nextSolid(t, 0);
    if (first >= t.size() || !t[first].isWord("DELETE")) return;
    const qsizetype star = nextSolid(t, first + 1);
    if (star >= t.size() || !t[star].isSymbol('*')) return;
    // In DELETE, blank, *, blank, FROM the indices are first 0 and star 2, so two tokens go from
    // index 1. The blank after the star remains to separate DELETE from FROM.
    t.remove(first + 1, star - first);
}

int takeTop(Tokens& t) {
    const qsizetype first = nextSolid(t, 0);
    if (first >= t.size() || !t[first].isWord("SELECT")) return -1;
    const qsizetype top = nextSolid(t, first + 1);
    if (top >= t.size() || !t[top].isWord("TOP")) return -1;
    const qsizetype n = nextSolid(t, top + 1);
    if (n >= t.size() || t[n].kind != Token::Number) return -1;
    const int value = t[n].text.toInt();
    // For "SELECT TOP 5 a", top is 2 and n is 4, so three tokens go and 5 is returned. The blanks
    // on both sides stay. Every path that returns -1 leaves the tokens untouched.
    t.remove(top, n - top + 1);
    return value;
}

QString joinTokens(const Tokens& tokens) {
    QString out;
    // Names quoted with double quotes or back-quotes also come out in brackets, and white space
    // stays collapsed, so the text can differ from the original while its tokens are the same.
    for (const Token& t : tokens)
        out += t.kind == Token::Ident ? QLatin1Char('[') + t.text + QLatin1Char(']') : t.text;
    return out;
}

}  // namespace vpub::sql
