#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "config/records.h"

namespace vpub {

// What `vpub-dataset import-site` is given.
//
// The Windows site folder holds what was copied from the site: VADIVUD.CFG at its top (as it
// lay at the root of drive C:), and each drive the site used as a folder named after its
// letter ("C", "F"), each network server as a folder named after the server; so
// F:\PLEXORA\DATA is looked for as F/PLEXORA/DATA, \\SERVER\SHARE\DATA as SERVER/SHARE/DATA,
// letter case ignored. The `maps` rows say where other Windows folders (the documents, the
// store) are on this machine; they are written into VpubPaths.Ini and take precedence over the
// site folder's own drive folders.
struct SiteImportRequest {
    QString siteFolder;
    QString folder;    // the new data set, laid out as `vpub-dataset create` lays it out
    PathMapList maps;  // Windows prefix -> local folder
};

struct SiteImportResult {
    QStringList notMapped;  // settings and data-set paths left as the site wrote them
    QString error;          // the import could not be done; nothing is left in `folder` then
    bool complete = true;   // every Access table came over whole
    bool ok() const { return error.isEmpty() && complete; }
};

// Moves a Windows site: reads its VADIVUD.CFG, Provider.Cfg and the five configuration files
// (CR LF, Windows-1252), imports the Access files of its data folder and its desktop database
// into SQLite files, and writes the workstation and configuration files of the new data set
// with the folders mapped. Every step is printed on `out`, and so is every path it could not
// map. Never writes over an existing data set.
SiteImportResult importSite(const SiteImportRequest& request, QTextStream& out);

}  // namespace vpub
