/*
 * Shows progress lines in a two-column grid and lets the user save them to a file or copy them.
 * VerboseWindowHost gives the reporter a factory, which makes the window when it is called; lines
 * then enter through insertTopRow. Saving and copying read the text back from the grid's cells, so
 * the grid is the only store of the lines. The window deletes itself when closed, and the host's
 * QPointer turns null at that moment, which is how the host knows to make a new one.
 */
#include "editor/verbose_window.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/system_env.h"
#include "reporting/reporter.h"

namespace vpub {

namespace {

const QString kSaveTitle = QStringLiteral("Vantix Server");
const QString kClipTitle = QStringLiteral("Verbose");

// The layout makes row the parent of both buttons. row itself has no parent yet, so the caller
// must put it into a layout, which then takes it over.
QWidget* buttonRow(QPushButton* left, QPushButton* right) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left);
    layout->addStretch();
    layout->addWidget(right);
    return row;
}

}  // namespace

VerboseGrid::VerboseGrid(QWidget* parent) : QTableWidget(0, 2, parent) {
    setObjectName(QStringLiteral("grdVerbose"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A contiguous selection is one rectangle, which is what clipboardText needs to describe it by
    // its corners.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setWordWrap(false);
}

// The copy key must not reach the base class, whose own handling would put only the current cell
// on the clipboard. Other keys go on as usual, so moving through the grid still works.
void VerboseGrid::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        emit copyRequested();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

// The time is written with dashes because Windows does not allow a colon in a file name: 14:05:09
// gives "V-PUB14-05-09.TXT". The name holds the time of day only, without a date.
QString verboseListFileName(const QString& localPath, const QTime& time) {
    const QString name =
        QLatin1String("V-PUB") + time.toString(QStringLiteral("HH-mm-ss")) + QLatin1String(".TXT");
    return toNativePath(joinPath(localPath.trimmed(), name));
}

// Qt::Window keeps this a window of its own even when a parent is given. The grid and the buttons
// are made without a parent and get one when the layouts below take them in. The messages and the
// workstation are kept by reference and must outlive the window.
frmVerbose::frmVerbose(MessageService& messages, const WorkstationConfig& workstation,
                       const SystemEnv* system, QWidget* parent)
    : QWidget(parent, Qt::Window),
      messages_(messages),
      workstation_(workstation),
      system_(system),
      grdVerbose_(new VerboseGrid),
      btnSave_(new QPushButton(QStringLiteral("Save List"))),
      btnSaveToClipboard_(new QPushButton(QStringLiteral("Save to Clipboard"))) {
    setObjectName(QStringLiteral("frmVerbose"));
    setWindowTitle(QStringLiteral("Vantix Verbose Activity"));
    // Closing destroys the window and does not merely hide it, so pointers to it must be guarded,
    // as the host's is.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(9105 / kTwipsPerPixel, 7365 / kTwipsPerPixel);
    btnSave_->setObjectName(QStringLiteral("btnSave"));
    btnSaveToClipboard_->setObjectName(QStringLiteral("btnSaveToClipboard"));

    auto* pnlVerbose = new QVBoxLayout(this);
    pnlVerbose->addWidget(grdVerbose_);
    pnlVerbose->addWidget(buttonRow(btnSaveToClipboard_, btnSave_));

    connect(btnSave_, &QPushButton::clicked, this, &frmVerbose::subSaveList);
    connect(btnSaveToClipboard_, &QPushButton::clicked, this, &frmVerbose::subCopyToClipBoard);
    connect(grdVerbose_, &VerboseGrid::copyRequested, this, &frmVerbose::subCopyToClipBoard);
}

// Inserting at row 0 pushes the older lines down, so a row number does not stay with its line.
void frmVerbose::insertTopRow(const QString& timeStamp, const QString& message, bool isError) {
    grdVerbose_->insertRow(0);
    const QString cells[] = {timeStamp, message};
    for (int column = 0; column < 2; ++column) {
        // setItem below hands the item to the table, which deletes it with its row.
        auto* item = new QTableWidgetItem(cells[column]);
        if (isError) item->setForeground(QColor(Qt::red));
        grdVerbose_->setItem(0, column, item);
    }
    // Only the new line is measured: fitting the columns to every line they hold would cost
    // more with each line of a long run.
    for (int column = 0; column < 2; ++column) {
        // The margin on both sides is added to the width of the text so that the line is not cut
        // short. Columns only grow: after a line that needs 140 pixels, one that needs 120 leaves
        // the width at 140.
        const int needed =
            grdVerbose_->sizeHintForIndex(grdVerbose_->model()->index(0, column)).width() +
            2 * grdVerbose_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
        if (needed > grdVerbose_->columnWidth(column)) grdVerbose_->setColumnWidth(column, needed);
    }
}

// All four bounds are inclusive. With bottom at -1, as for an empty grid, the loop does not run
// and the text is empty.
QString frmVerbose::rangeText(int top, int left, int bottom, int right) const {
    QStringList lines;
    for (int row = top; row <= bottom; ++row) {
        QStringList cells;
        for (int column = left; column <= right; ++column) {
            const QTableWidgetItem* item = grdVerbose_->item(row, column);
            // A cell without an item still adds an empty text, so each line keeps its number of
            // tabs.
            cells << (item ? item->text() : QString());
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

bool frmVerbose::saveListTo(const QString& path, QString* why) const {
    QFile file(path);
    // The file is opened without the Text flag, so the "\r\n" written below stays as it is; with
    // the flag, Windows would get a second "\r". An existing file of that name is replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (why) *why = file.errorString();
        return false;
    }
    QString text;
    for (int row = 0; row < grdVerbose_->rowCount(); ++row)
        text += rangeText(row, 0, row, 0) + QLatin1Char(',') + rangeText(row, 1, row, 1) +
                QLatin1String("\r\n");
    // The text is encoded first because write counts bytes and not characters: "é" is one
    // character but two bytes in UTF-8.
    const QByteArray bytes = text.toUtf8();
    // write may only fill a buffer, so a full disk can first show up in flush. Both must succeed
    // before the list counts as saved.
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    if (!ok && why) *why = file.errorString();
    return ok;
}

void frmVerbose::subSaveList() {
    // The path is worked out once, so the message names the file that was really written even if
    // the second changes meanwhile.
    const QString path = verboseListFileName(workstation_.LocalPath, localNow(system_).time());
    QString why;
    if (saveListTo(path, &why)) {
        messages_.show(kSaveTitle, QLatin1String("File saved as ") + path, MsgIcon::Information);
    } else {
        // A list that cannot be written is said so, rather than claimed saved.
        messages_.show(
            kSaveTitle,
            QLatin1String("Unable to save the list as ") + path + QLatin1String("\r\n") + why,
            MsgIcon::Exclamation);
    }
}

frmVerbose::ClipText frmVerbose::clipboardText() const {
    // Only cells the user selected count. The current cell alone does not: the grid sets one
    // when it takes the focus, and every new line on top moves it further down.
    QRect selected;
    // Columns serve as x and rows as y. A QRect made from two points includes both, so rows 2 to 4
    // of column 1 give top 2, bottom 4 and left and right 1, which rangeText takes unchanged.
    // Uniting with the initial null rectangle gives the range itself.
    for (const QTableWidgetSelectionRange& r : grdVerbose_->selectedRanges())
        selected |=
            QRect(QPoint(r.leftColumn(), r.topRow()), QPoint(r.rightColumn(), r.bottomRow()));
    // Anything beyond the single top-left cell counts as a selection of its own.
    if (selected.isValid() && (selected.bottom() > 0 || selected.right() > 0))
        return {rangeText(selected.top(), selected.left(), selected.bottom(), selected.right()),
                QStringLiteral("Selected")};
    // This is also reached when only the top-left cell is selected. An empty grid gives an empty
    // text under the same word.
    return {rangeText(0, 0, grdVerbose_->rowCount() - 1, 1), QStringLiteral("Complete Grid")};
}

void frmVerbose::subCopyToClipBoard() {
    const ClipText clip = clipboardText();
    QGuiApplication::clipboard()->setText(clip.text);
    messages_.show(kClipTitle,
                   QLatin1String("Clipboard Loaded with ") + clip.word + QLatin1String(" Text"),
                   MsgIcon::Information);
}

VerboseWindowHost::VerboseWindowHost(Reporter& reporter, MessageService& messages,
                                     const WorkstationConfig& workstation)
    : reporter_(reporter), messages_(messages), workstation_(workstation) {
    // The factory captures this host, so the host must stay at its address while the reporter
    // holds it. Registering makes no window yet.
    reporter_.setVerboseSinkFactory([this]() -> VerboseSink* { return window(); });
}

// The factory is withdrawn first: a progress line arriving later would otherwise call into a
// destroyed host or make a window that nobody deletes.
VerboseWindowHost::~VerboseWindowHost() {
    reporter_.setVerboseSinkFactory({});
    discard();
}

// The window gets no parent, so it is deleted by its own closing or by discard. Callers should ask
// again each time and not keep the pointer, since the user may close the window in between.
frmVerbose* VerboseWindowHost::window() {
    if (!window_) window_ = new frmVerbose(messages_, workstation_, reporter_.system());
    return window_;
}

void VerboseWindowHost::showWindow() {
    frmVerbose* w = window();
    w->show();
    // show alone would leave a window that is already open behind the others.
    w->raise();
}

void VerboseWindowHost::discard() {
    // Deleting null does nothing, so this may be called without a window. The QPointer clears
    // itself, and the next call of window() starts afresh.
    delete window_.data();
}

}  // namespace vpub
