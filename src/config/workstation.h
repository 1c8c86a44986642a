#pragma once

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

// Window geometry in twips read from "SCREEN.DAT"; dialogs centre on (CentreX, CentreY).
struct ScreenLayout {
    int Left = 0;
    int Width = 15000;
    int Top = 0;
    int Height = 11500;
    int CentreX = 0;
    int CentreY = 0;
};

}  // namespace vpub
