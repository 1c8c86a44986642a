#pragma once

#include <QString>

// The keys of the navigation tree's nodes. The key of the node on show is the current view key:
// every handler of the window reads it to decide what a cell, a button or a row means.
namespace vpub::view {

inline const QString PUBLISHER = QStringLiteral("PUBLISHER");
inline const QString GENERALSETTINGS = QStringLiteral("GENERALSETTINGS");
inline const QString PUBLIST = QStringLiteral("PUBLIST");
inline const QString MAPPING = QStringLiteral("MAPPING");
inline const QString SELECTION = QStringLiteral("SELECTION");
inline const QString SELECTIONPLUS = QStringLiteral("SELECTIONPLUS");
inline const QString FILETYPES = QStringLiteral("FILETYPES");
inline const QString PATHS = QStringLiteral("PATHS");
inline const QString REPORTS = QStringLiteral("REPORTS");
inline const QString PUBLISHLOG = QStringLiteral("PUBLISHLOG");
inline const QString ERRORS = QStringLiteral("ERRORS");
inline const QString ABOUT = QStringLiteral("ABOUT");

}  // namespace vpub::view
