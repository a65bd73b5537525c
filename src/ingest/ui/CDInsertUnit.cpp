/*
 * Shows the insert-disc prompt and polls the waiter until it reports a hit or the user cancels. A
 * three-second timer started on show calls Poll, and one extra poll is queued to run as soon as
 * the dialog's loop starts. A hit accepts the dialog, and every way of closing passes through
 * done, which stops the timer.
 */
#include "ingest/ui/CDInsertUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ingest/MediaLocations.h"

namespace pellmora {

TdlgCdWait::TdlgCdWait(TDiscWaiter& waiter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowTitleHint),
      waiter_(waiter) {
    setObjectName("dlgCdWait");
    setWindowTitle("Insert CD...");
    auto* picture = new QLabel;
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(48, 48));
    MessageLabel = new QLabel("Please insert CD...");
    // The waiter's message replaces the placeholder text, with Windows line breaks turned into
    // plain newlines for the label.
    MessageLabel->setText(QString(waiter.Message()).replace("\r\n", "\n"));
    auto* cancel = new QPushButton("Cancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addWidget(MessageLabel, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    PollTimer.setInterval(3000);
    connect(&PollTimer, &QTimer::timeout, this, [this] { Poll(); });
}

void TdlgCdWait::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    PollTimer.start();
    // The first poll runs as soon as the dialog's loop does, so that a hit can close it.
    QTimer::singleShot(0, this, [this] { Poll(); });
}

void TdlgCdWait::Poll() {
    if (polling_) return;  // one poll at a time
    polling_ = true;
    const bool found = waiter_.Poll();
    polling_ = false;
    if (found) accept();
}

void TdlgCdWait::done(int result) {
    // Stopping here covers accept, reject and the Cancel button alike, so no poll fires after the
    // dialog has ended.
    PollTimer.stop();
    QDialog::done(result);
}

}  // namespace pellmora
