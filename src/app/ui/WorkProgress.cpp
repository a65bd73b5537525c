/*
 * Wraps a QProgressDialog with a Stop button that is modal to its window and appears only once
 * work lasts 400 ms. Step updates the dialog, runs pending events and reports whether the user has
 * not pressed Stop.
 */
#include "app/ui/WorkProgress.h"

#include <QCoreApplication>
#include <climits>

namespace pellmora {

TWorkProgress::TWorkProgress(QWidget* parent, const QString& text, const QString& caption,
                             const QString& objectName)
    : dialog_(text, "Stop", 0, 100, parent) {
    dialog_.setObjectName(objectName);
    dialog_.setWindowTitle(caption);
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(400);
    // Without automatic reset, the dialog is reset only by Step when the work is done.
    dialog_.setAutoReset(false);
}

bool TWorkProgress::Step(qint64 done, qint64 total) {
    // QProgressDialog takes int, so the total is clamped to the range 1 to INT_MAX; a total of 0
    // gives a maximum of 1.
    dialog_.setMaximum(int(qMin<qint64>(qMax<qint64>(total, 1), INT_MAX)));
    dialog_.setValue(int(qMin(done, total)));
    if (done >= total) dialog_.reset();
    // Running events here repaints the dialog and lets a click on Stop register.
    QCoreApplication::processEvents();
    return !dialog_.wasCanceled();
}

}  // namespace pellmora
