#pragma once

#include <QDialog>

#include "config/workstation.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vpub {

// `frmQuestion`: a general input box with a banner, the question, a multi-line answer, OK and
// Cancel. It opens centred on the screen layout's centre point and stays on top while open.
class frmQuestion : public QDialog {
    Q_OBJECT
public:
    explicit frmQuestion(const ScreenLayout& layout, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setMessage(const QString& message);
    // OK is refused while the answer has `limit` or more characters; 0: no limit.
    void setLengthLimit(int limit) { lengthLimit_ = limit; }
    // Refuses typed commas, tabs, line ends, quotes and semicolons.
    void setFilterKeys(bool on) { filterKeys_ = on; }

    // The answer after OK, "{-1}" after Cancel.
    QString strQuestionAnswer() const { return answer_; }
    // Tells a cancel apart from an answer that reads "{-1}".
    bool cancelled() const { return result() == QDialog::Rejected; }

    QPlainTextEdit* answerBox() const { return txtAnswer_; }

public slots:
    void accept() override;
    void reject() override;
    void done(int result) override;
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildBanner();

    const ScreenLayout& layout_;
    QLabel* bannerTitle_;
    QLabel* lblMessage_;
    QPlainTextEdit* txtAnswer_;
    QString answer_;
    int lengthLimit_ = 0;
    bool filterKeys_ = false;
    bool loaded_ = false;
};

// A tag text that switches a dialog option on: "True" in any letter case or a number other
// than 0.
bool tagReadsAsTrue(const QString& tag);

}  // namespace vpub
