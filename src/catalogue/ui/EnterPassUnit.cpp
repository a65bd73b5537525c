/*
 * Builds and runs a modal password prompt for a protected catalogue and turns the user's action
 * into one of three answers. The constructor lays out the widgets, wires the buttons and, when
 * asked to start locked, disables entry and starts LockTimer, whose ticks LockTimerTimer counts
 * down until it unlocks the field. Ask sizes the dialog, runs exec and maps the result, together
 * with the chosen_ flag set by ChooseBtnClick, to a PasswordAnswer. Both Ask and the destructor
 * overwrite the field's text afterwards.
 */
#include "catalogue/ui/EnterPassUnit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellmora {

// wrongPassword_ is kept in a member because LockTimerTimer needs it again when the countdown
// ends, to decide between showing the message and hiding the label.
TfrmEnterPass::TfrmEnterPass(bool locked, bool wrongPassword, QWidget* parent)
    : QDialog(parent), wrongPassword_(wrongPassword) {
    setObjectName("frmEnterPass");
    setWindowTitle("Enter password...");
    setModal(true);

    auto* header = new QLabel("Enter database password...");
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    auto* text = new QLabel(
        "This database is password protected. Please enter \nvalid password or click Choose to "
        "open another database.");
    PassEdit = new QLineEdit;
    PassEdit->setObjectName("PassEdit");
    PassEdit->setEchoMode(QLineEdit::Password);
    PassEdit->setStyleSheet("lineedit-password-character: 8226");
    WaitLabel = new QLabel("Wait 5 sec");
    WaitLabel->setObjectName("WaitLabel");
    // Its room stays when it hides, so the dialog keeps its size.
    QSizePolicy keep = WaitLabel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    WaitLabel->setSizePolicy(keep);
    WaitLabel->hide();
    OkBtn = new QPushButton("&OK");
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton("&Cancel");
    CancelBtn->setObjectName("CancelBtn");
    ChooseBtn = new QPushButton("Choose >>");
    ChooseBtn->setObjectName("ChooseBtn");

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("Password:"), 0, 0);
    fields->addWidget(PassEdit, 0, 1);
    fields->addWidget(WaitLabel, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(ChooseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(text);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ChooseBtn, &QPushButton::clicked, this, [this] { ChooseBtnClick(); });
    // Enter in the field presses "&OK" only while it is enabled.
    connect(PassEdit, &QLineEdit::returnPressed, this, [this] {
        if (OkBtn->isEnabled()) OkBtn->click();
    });
    connect(&LockTimer, &QTimer::timeout, this, [this] { LockTimerTimer(); });

    // Locked wins over wrongPassword: with both set, the label first counts down and the "Wrong
    // password" text appears only when LockTimerTimer unlocks the field.
    if (locked) {
        PassEdit->setEnabled(false);
        OkBtn->setEnabled(false);
        WaitLabel->show();
        // With 5 and a 1000 ms interval, ticks one to four show "Wait 4 sec" down to "Wait 1 sec"
        // and the fifth tick unlocks, so entry stays disabled for about five seconds.
        secondsLeft_ = 5;
        LockTimer.start(1000);
    } else if (wrongPassword_) {
        WaitLabel->setText("Wrong password");
        WaitLabel->show();
    }
    PassEdit->setFocus();
}

TfrmEnterPass::~TfrmEnterPass() {
    // The typed text does not stay in memory longer than needed.
    PassEdit->setText("000000000000000000");
}

void TfrmEnterPass::LockTimerTimer() {
    if (secondsLeft_ > 1) {
        --secondsLeft_;
        WaitLabel->setText(QString("Wait %1 sec").arg(secondsLeft_));
        return;
    }
    LockTimer.stop();
    PassEdit->setEnabled(true);
    OkBtn->setEnabled(true);
    // Why the prompt came back stays said once the wait is over.
    if (wrongPassword_)
        WaitLabel->setText("Wrong password");
    else
        WaitLabel->hide();
    PassEdit->setFocus();
}

// Choose closes with the same Rejected code as Cancel, so chosen_ is the only way Ask can tell the
// two apart.
void TfrmEnterPass::ChooseBtnClick() {
    chosen_ = true;
    done(QDialog::Rejected);
}

PasswordAnswer TfrmEnterPass::Ask() {
    // The dialog is sized to the texts set in the constructor just before it is shown.
    adjustSize();
    const int rc = exec();
    PasswordAnswer answer;
    // chosen_ must be tested before the exec result, since a Choose close also returns Rejected.
    if (chosen_) {
        answer.kind = PasswordAnswer::Choose;
    } else if (rc == QDialog::Accepted) {
        answer.kind = PasswordAnswer::Ok;
        // The text is read here, before the line below overwrites the field.
        answer.text = PassEdit->text();
    } else {
        answer.kind = PasswordAnswer::Cancel;
    }
    // This runs for every answer, Cancel and Choose included, so the field no longer holds what
    // was typed once Ask returns.
    PassEdit->setText("000000000000000000");
    return answer;
}

}  // namespace pellmora
