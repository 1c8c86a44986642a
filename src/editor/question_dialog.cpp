/*
 * Builds a question box and turns the way it is closed into an answer text. The constructor lays
 * out banner, question, answer box and buttons; the first show fixes size and place, and each show
 * puts the cursor in the answer box. Key presses for that box pass through the dialog's event
 * filter first. OK and Cancel store the answer before the base class ends the dialog through
 * `done`, so code told of the closing already finds it. The screen layout is held by reference and
 * has to live until the first show.
 */
#include "editor/question_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/number_text.h"
#include "editor/pictures.h"
#include "editor/window_placement.h"
#include "platform/system_env.h"

namespace vpub {

namespace {

// The family's banner colour.
const QColor kBanner(24, 58, 110);

}  // namespace

// Blanks and letter case do not matter for the word: " true " counts. Other text goes through
// `wholeNumber`; "0", or text that yields no number, gives false.
bool tagReadsAsTrue(const QString& tag) {
    if (tag.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    const auto number = wholeNumber(tag);
    return number && *number != 0;
}

frmQuestion::frmQuestion(const ScreenLayout& layout, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      layout_(layout),
      bannerTitle_(new QLabel(QStringLiteral("   The title will be here"))),
      lblMessage_(new QLabel(QStringLiteral("The question will be asked here"))),
      txtAnswer_(new QPlainTextEdit) {
    setObjectName(QStringLiteral("frmQuestion"));
    // The measures here are in twips and are converted to pixels.
    resize(4770 / kTwipsPerPixel, 2835 / kTwipsPerPixel);
    lblMessage_->setObjectName(QStringLiteral("lblMessage"));
    lblMessage_->setWordWrap(true);
    txtAnswer_->setObjectName(QStringLiteral("txtAnswer"));
    txtAnswer_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lets `eventFilter` see a key press before the answer box acts on it.
    txtAnswer_->installEventFilter(this);

    auto* btnCancel = new QPushButton(QStringLiteral("&Cancel"));
    auto* btnOK = new QPushButton(QStringLiteral("O&K"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter could then press
    // one of them.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &frmQuestion::accept);
    connect(btnCancel, &QPushButton::clicked, this, &frmQuestion::reject);

    // The banner and the answer box span the dialog; the question and the buttons keep a margin
    // from its edges.
    auto* message = new QHBoxLayout;
    message->setContentsMargins(360 / kTwipsPerPixel, 165 / kTwipsPerPixel, 435 / kTwipsPerPixel,
                                0);
    message->addWidget(lblMessage_);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 135 / kTwipsPerPixel, 120 / kTwipsPerPixel);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOK);
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->setContentsMargins(0, 0, 0, 0);
    layoutBox->addWidget(buildBanner());
    layoutBox->addLayout(message);
    layoutBox->addWidget(txtAnswer_, 1);
    layoutBox->addLayout(buttons);
}

QWidget* frmQuestion::buildBanner() {
    auto* banner = new QWidget;
    banner->setObjectName(QStringLiteral("DetailBanner"));
    banner->setFixedHeight(375 / kTwipsPerPixel);
    banner->setAutoFillBackground(true);
    QPalette p = banner->palette();
    p.setColor(QPalette::Window, kBanner);
    p.setColor(QPalette::WindowText, Qt::white);
    banner->setPalette(p);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("BannerIcon"));
    icon->setPixmap(QPixmap::fromImage(pictures::bannerIcon()));
    bannerTitle_->setObjectName(QStringLiteral("lblBannerTitle"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(2, 0, 2, 0);
    row->addWidget(icon);
    row->addWidget(bannerTitle_, 1);
    return banner;
}

// The banner keeps leading blanks, which set the text off from the icon; the window caption drops
// them.
void frmQuestion::setTitle(const QString& title) {
    bannerTitle_->setText(title);
    setWindowTitle(title.trimmed());
}

void frmQuestion::setMessage(const QString& message) {
    lblMessage_->setText(message);
}

// Only the first show places the dialog, so one that the user has moved is not centred again.
void frmQuestion::setVisible(bool visible) {
    // Placed and put on top before it first shows, as a window is on load.
    if (visible && !loaded_) {
        loaded_ = true;
        resize(size().expandedTo(minimumSizeHint()));  // the size it will show at
        subCentreForm(*this, layout_);
        subSetTopmost(*this);
    }
    QDialog::setVisible(visible);
}

void frmQuestion::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    txtAnswer_->setFocus();
}

// Returning true swallows the key. Presses that carry no single character, such as the arrow keys,
// go on unfiltered.
bool frmQuestion::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtAnswer_ && filterKeys_ && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (typed.size() == 1) {
            QChar key = typed[0];
            subFilterKey(key);
            if (key.isNull()) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmQuestion::accept() {
    const QString text = txtAnswer_->toPlainText();
    // With a limit of 10, 9 characters pass and 10 do not: the dialog stays open and the stored
    // answer is unchanged. A line break counts as one character.
    if (lengthLimit_ > 0 && text.size() >= lengthLimit_) return;
    answer_ = text;
    QDialog::accept();
}

// Escape also arrives here, so it leaves the same mark as Cancel.
void frmQuestion::reject() {
    answer_ = QStringLiteral("{-1}");
    QDialog::reject();
}

// OK and Cancel both end here, so the topmost state is cleared either way.
void frmQuestion::done(int result) {
    QDialog::done(result);
    subClearTopmost(*this);
}

}  // namespace vpub
