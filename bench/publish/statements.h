#pragma once

#include <QMap>
#include <QString>

namespace vpub::bench {

// How often each statement text ran, from a trace file (one statement a line). Lists inside a
// statement are put in one order first: the layer writes the changed columns of an UPDATE or
// INSERT in the order of an unordered map.
QMap<QString, int> statementCounts(const QString& traceFile);

// The same from the communication log of the PostgreSQL ODBC driver (CommLog=1): every query
// the driver sent, a prepared one counted at each execution; the driver's own DEALLOCATE
// statements are left out (they follow from how often a statement is prepared).
QMap<QString, int> driverLogCounts(const QString& logFile);

// Lines that tell where two such counts differ; empty when they are the same.
QStringList statementDifferences(const QMap<QString, int>& layer,
                                 const QMap<QString, int>& reference);

}  // namespace vpub::bench
