#pragma once

#include <QDialog>
#include <QTimer>

#include "app/Prompter.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace pellmora {

// The catalogue password prompt.
class TfrmEnterPass : public QDialog {
    Q_OBJECT
public:
    // locked: the entry starts locked for five seconds; wrongPassword: the message
    // area says that the password entered before was refused.
    explicit TfrmEnterPass(bool locked, bool wrongPassword = false, QWidget* parent = nullptr);
    ~TfrmEnterPass() override;

    // Shows the prompt modally and returns its answer.
    PasswordAnswer Ask();

    QLineEdit* PassEdit = nullptr;
    QLabel* WaitLabel = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* ChooseBtn = nullptr;
    QTimer LockTimer;

    // One second of the lock countdown.
    void LockTimerTimer();

private:
    void ChooseBtnClick();
    int secondsLeft_ = 0;
    bool chosen_ = false;
    bool wrongPassword_ = false;
};

}  // namespace pellmora
