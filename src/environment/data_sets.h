#pragma once

#include <QString>

#include "environment/environment_state.h"

namespace vpub {

struct Services;

// One row of DATASET2K as the data-set switch uses it. ErrorText is empty when a row was found.
struct DataSetRow {
    QString PROVIDER;
    QString DATABASE;
    QString DATAPATH;
    QString CENTRALPATH;
    QString TEMP;
    QString REMDRIVE;
    QString PRODUCTTYPE;
    QString WILDCARD;     // the character itself
    QString NUMWILDCARD;  // the character itself
    QString DATEFORMAT;
    QString ErrorText;
};

// Reads the row of the named data set (the name compared without regard to letter case), or
// with `local` the first row with "LOCAL" in its name. A DATASET2K without the newer columns
// WILDCARD, NUMWILDCARD and DATEFORMAT gets them added, and the row is read again.
DataSetRow subLoadDataSet(EnvironmentState& env, const QString& name, bool local,
                          const Services& services);

// Switches to the named data set by rewriting VADIVUD.CFG and Provider.Cfg from its row; it
// takes effect when start-up runs again. False (and both files untouched) when there is no
// such data set, or when its row cannot be written to the files (after saying why).
bool fnChangeDataSet(EnvironmentState& env, const QString& name, const Services& services);

// Rewrites VADIVUD.CFG and Provider.Cfg from a data set's row, both or neither, so that the two
// files always describe the same data set. "" when both were written, else why not.
QString subSaveDataSetFiles(EnvironmentState& env, const DataSetRow& row, const Services& services);

// The workstation values a data set's row gives, with the current LocalPath kept.
WorkstationConfig workstationFromRow(const QString& localPath, const DataSetRow& row);

}  // namespace vpub
