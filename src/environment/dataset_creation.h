#pragma once

#include <QString>
#include <QStringList>

#include "config/workstation.h"

namespace vpub {

// What a new data set is made of.
struct DataSetRequest {
    QString folder;                         // everything is written below it
    QString name = QStringLiteral("Main");  // its row in DATASET2K
    QString odbc;                           // empty: SQLite files; else the server's ODBC string
    QString password;  // the server's password; empty: the one in `odbc`, if any
    QString publishTable = QStringLiteral("PUBLISHED");
};

// Where things went. Layout below the folder:
//   VADIVUD.CFG                 the workstation file (point RURUVUZ at the folder)
//   plexora-db-password         only when the ODBC string carried a password (mode 0600)
//   local/DESKTOP2000.MDB       the desktop database with the DATASET2K row
//   local/Provider.Cfg
//   central/INIFILES/*.Ini      the five configuration files, set up for the publish database
//   central/store/              where exported files go
//   data/KORDB.MDB ...          the data set's SQLite files (a server data set keeps only an
//                               empty KORDB.MDB, which start-up looks for)
//   data/VPUBLISH.MDB           the publish database of an Access-type data set
//   temp/
struct CreatedDataSet {
    QString workstationConfig;
    WorkstationConfig workstation;
    QString providerString;
    QString passwordFile;
    QString publishDbType;
    QString publishLocation;
    QString publishTable;
    QStringList files;  // every file written
};

struct DataSetCreation {
    CreatedDataSet dataSet;
    QString error;  // empty on success; never holds a password
    bool ok() const { return error.isEmpty(); }
};

// Creates an empty data set: every database and table the publisher reads or writes, the
// workstation files and the configuration files. Refuses to touch a folder that already holds
// one (and a server database that already holds its tables); on failure the files it wrote
// are removed again.
DataSetCreation createDataSet(const DataSetRequest& request);

}  // namespace vpub
