/*
 * Builds the three detail pages and wires their controls. The constructor runs each page builder
 * once, and these set the pointers that logGrid, logType and fileIn hand out, so the pointers are
 * valid once construction ends. A choice of log type is only passed on as a signal; filling the
 * log grid is left to whoever listens.
 */
#include "editor/detail_tabs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVersionNumber>

#include "editor/editor_dialogs.h"
#include "editor/grid_view.h"

namespace vpub {

namespace {

// The object name lets the label be found later with findChild. It has no parent yet; the layout
// it is added to gives it one.
QLabel* borderedLabel(const QString& name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setFrameShape(QFrame::Box);
    label->setMinimumWidth(300);
    return label;
}

}  // namespace

// Parts missing from the text count as 0: "2.2" gives "V 2.2.0" and an empty text gives "V 0.0.0".
// A suffix is ignored, so "2.2.8-beta" gives "V 2.2.8".
QString versionCaption(const QString& version) {
    const QVersionNumber v = QVersionNumber::fromString(version);
    return QStringLiteral("V %1.%2.%3")
        .arg(v.majorVersion())
        .arg(v.minorVersion())
        .arg(v.microVersion());
}

DetailTabs::DetailTabs(EditorDialogs& dialogs, QWidget* parent)
    : QTabWidget(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("tabDetails"));
    // The order of the addTab calls fixes the indexes: Main 0, Logging 1, Test 2. The tab widget
    // takes ownership of each page.
    addTab(mainPage(), QStringLiteral("Main"));
    addTab(loggingPage(), QStringLiteral("Logging"));
    addTab(testPage(), QStringLiteral("Test"));
    setCurrentIndex(0);
}

QWidget* DetailTabs::mainPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* lblVersion = new QLabel(versionCaption(QCoreApplication::applicationVersion()));
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    layout->addWidget(lblVersion);
    // The stretch takes the spare height, keeping the version at the top.
    layout->addStretch();
    return page;
}

QWidget* DetailTabs::loggingPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    lstLogType_ = new QComboBox;
    lstLogType_->setObjectName(QStringLiteral("lstLogType"));
    lstLogType_->addItems({QStringLiteral("Document"), QStringLiteral("Error")});
    grdLog_ = new GridView(QStringLiteral("grdLog"));
    grdLog_->grid().subReset(QStringLiteral("Time|Comment"));
    layout->addWidget(lstLogType_, 0, Qt::AlignLeft);
    layout->addWidget(grdLog_);
    // The activated signal comes from user choices only, even when the same entry is chosen again;
    // setting the index from code does not raise it.
    connect(lstLogType_, &QComboBox::activated, this, &DetailTabs::logTypeClicked);
    return page;
}

QWidget* DetailTabs::testPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    lblFileIn_ = borderedLabel(QStringLiteral("lblFileIn"));
    auto* select = new QPushButton(QStringLiteral("Select Input File"));
    select->setObjectName(QStringLiteral("btnSelectInputFile"));
    auto* create = new QPushButton(QStringLiteral("Create Ouput File"));
    create->setObjectName(QStringLiteral("btnCreateOutputFile"));
    auto* hidden = new QComboBox;
    hidden->hide();
    layout->addWidget(lblFileIn_, 0, 0);
    layout->addWidget(select, 0, 1);
    layout->addWidget(borderedLabel(QStringLiteral("lblFileOut")), 1, 0);
    layout->addWidget(create, 1, 1);
    layout->addWidget(hidden, 2, 0);
    // Row 3 and column 2 hold no widgets and take the spare space, so the controls stay together
    // at the top left.
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(2, 1);
    connect(select, &QPushButton::clicked, this, &DetailTabs::subSelectInputFile);
    return page;
}

void DetailTabs::subSelectInputFile() {
    // The empty first argument means no current file is passed to the dialog, unlike the database
    // picker in CellEditing.
    const EditorDialogs::OpenResult answer =
        dialogs_.subShowOpenDialog(QString(), QStringLiteral(".*"), QStringLiteral("*.*"),
                                   QStringLiteral("Select Input File"));
    lblFileIn_->setText(answer.file);
}

}  // namespace vpub
