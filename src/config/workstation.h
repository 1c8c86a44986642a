#pragma once

#include <QPoint>
#include <QString>

namespace vpub {

// The workstation configuration read from "VADIVUD.CFG".
struct WorkstationConfig {
    QString LocalPath;
    QString CentralPath;
    QString DataPath;
    QString ProductType;
    QString TempPath;
    QString RemovableDrive;
    QString DatabaseType;
};

// The dialog centre point read from "SCREEN.DAT".
struct ScreenLayout {
    QPoint centre;
};

}  // namespace vpub
