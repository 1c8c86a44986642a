#pragma once

#include <QString>

namespace vpub {

// A table or column name the layer accepts: a letter or "_" first, then letters, digits, "_",
// "-", "$", "#" or inner blanks; at most 64 characters. Names from settings, mappings and the
// data set's tables ("HISTORY-ARCH") pass; quotes, brackets, semicolons and dots never do.
bool isPlainIdentifier(const QString& name);

// The name itself, or DbError(BadIdentifier) when it is not a plain identifier.
const QString& checkedIdentifier(const QString& name);

// "[" + name + "]" for SQL text written in the layer's Access style; the name is checked first.
// Use it for every table or column name that comes from settings, mappings or the user.
QString sqlIdent(const QString& name);

// A connection string with the values of its secret keys (PWD, Password) replaced by "****",
// safe to show or log.
QString maskConnectionString(const QString& connectionString);

// The connection string without its PWD / Password entry, and that entry's value (braces
// removed) in `secret`.
QString withoutConnectionSecret(const QString& connectionString, QString* secret);

// The text with every occurrence of the secret replaced by "****" (secrets shorter than four
// characters are left alone: masking them would garble ordinary words).
QString maskSecret(const QString& text, const QString& secret);

}  // namespace vpub
