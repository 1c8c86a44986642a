#pragma once

#include <QTabWidget>

class QComboBox;
class QLabel;

namespace vpub {

class EditorDialogs;
class GridView;

// `tabDetails` below the main grid: "Main" (the version), "Logging" (a run's documents or
// errors) and "Test" (the input-file picker).
class DetailTabs : public QTabWidget {
    Q_OBJECT
public:
    DetailTabs(EditorDialogs& dialogs, QWidget* parent = nullptr);

    GridView* logGrid() const { return grdLog_; }
    QComboBox* logType() const { return lstLogType_; }
    QLabel* fileIn() const { return lblFileIn_; }

public slots:
    // "Select Input File": the chosen file shows in `lblFileIn`, nothing after a cancel.
    void subSelectInputFile();

signals:
    // The user chose an entry of `lstLogType`.
    void logTypeClicked();

private:
    QWidget* mainPage();
    QWidget* loggingPage();
    QWidget* testPage();

    EditorDialogs& dialogs_;
    GridView* grdLog_ = nullptr;
    QComboBox* lstLogType_ = nullptr;
    QLabel* lblFileIn_ = nullptr;
};

// "V major.minor.revision" for a version text such as "2.2.8".
QString versionCaption(const QString& version);

}  // namespace vpub
