#pragma once

#include <QString>

namespace vpub {

// The folder for files a run keeps between runs when it may not write where they belong: the
// service's state folder ($STATE_DIRECTORY, its first entry), else $XDG_STATE_HOME/vpublisher,
// else ~/.local/state/vpublisher. The converter and the publisher both read the environment
// the publisher runs in, so both name the same folder.
QString fnStateFolder();

// Where the converter installed in `converterFolder` writes its error reports: beside itself
// when it may write there, else in fnStateFolder().
QString fnErrorReportFolder(const QString& converterFolder);

}  // namespace vpub
