#pragma once

#include <QList>
#include <QString>

#include "database/column_types.h"

namespace vpub {

class Connection;

// The tables of a data set that the publisher reads or writes, as a new data set gets them.
namespace schema {

QList<ColumnDef> newMain();
QList<ColumnDef> history();
QList<ColumnDef> publishRequest();
QList<ColumnDef> fields();
QList<ColumnDef> serverSettings();
QList<ColumnDef> dataSet2k();
QList<ColumnDef> publishTable();
QList<ColumnDef> logExport();
QList<ColumnDef> logExportDetail();
QList<ColumnDef> logErrors();

// NEWMAIN and HISTORY, each name followed by the suffix ("-ARCH" for the archive tables of a
// server data set).
void createDocumentTables(Connection& db, const QString& suffix = QString());
// PublishRequest, FIELDS (one row per document column) and SERVERSETTINGS (one row of
// defaults).
void createMainTables(Connection& db);
// The publish table and the three log tables.
void createPublishTables(Connection& db, const QString& publishTable);
void createDesktopTables(Connection& db);

// One row of DATASET2K as stored (WILDCARD and NUMWILDCARD hold character codes).
struct DataSetEntry {
    QString NAME;
    QString PROVIDER;
    QString DATABASE;
    QString DATAPATH;
    QString CENTRALPATH;
    QString TEMP;
    QString REMDRIVE;
    QString PRODUCTTYPE;
    QString WILDCARD;
    QString NUMWILDCARD;
    QString DATEFORMAT;
};
void addDataSetEntry(Connection& desktop, const DataSetEntry& entry);

}  // namespace schema

}  // namespace vpub
