#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;

namespace pellmora {

class TDiscWaiter;

// The insert-disc prompt: polls every three seconds until the file turns up.
class TdlgCdWait : public QDialog {
    Q_OBJECT
public:
    explicit TdlgCdWait(TDiscWaiter& waiter, QWidget* parent = nullptr);

    QLabel* MessageLabel = nullptr;
    QTimer PollTimer;

    void Poll();

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDiscWaiter& waiter_;
    bool polling_ = false;
};

}  // namespace pellmora
