#include "net/ui/QtFtpPasswordAsker.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace pellmora {

bool TQtFtpPasswordAsker::AskFtpPassword(const QString& caption, const QString& prompt,
                                         QString& password) {
    QInputDialog dlg(parent_ ? parent_ : QApplication::activeWindow());
    dlg.setObjectName("FtpPasswordDialog");
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextEchoMode(QLineEdit::Password);
    dlg.setTextValue(password);
    // Wide enough for its caption, which names the host.
    dlg.setMinimumWidth(360);
    if (dlg.exec() != QDialog::Accepted) return false;
    password = dlg.textValue();
    return true;
}

}  // namespace pellmora
