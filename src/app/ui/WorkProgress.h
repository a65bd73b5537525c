#pragma once

#include <QProgressDialog>
#include <QtGlobal>

namespace pellmora {

// Progress of long work run in the UI thread: a window-modal dialog with "Stop",
// shown only when the work lasts.
class TWorkProgress {
public:
    TWorkProgress(QWidget* parent, const QString& text, const QString& caption,
                  const QString& objectName);

    // Shows done of total, keeps the windows responsive and returns false once
    // "Stop" was pressed. The last step hides the dialog, before any message.
    bool Step(qint64 done, qint64 total);
    void Close() { dialog_.close(); }

private:
    QProgressDialog dialog_;
};

}  // namespace pellmora
