#include "net/ui/QtFtpPasswordAsker.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <algorithm>

namespace pellmora {

bool TQtFtpPasswordAsker::AskFtpPassword(const QString& caption, const QString& prompt,
                                         QString& password) {
    QInputDialog dlg(parent_ ? parent_ : QApplication::activeWindow());
    dlg.setObjectName("FtpPasswordDialog");
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextEchoMode(QLineEdit::Password);
    dlg.setTextValue(password);
    // Wide enough for its caption, which names the host, with room for the title
    // bar's buttons. The dialog's layout sets its own minimum, so the field is widened.
    const int width = std::max(360, dlg.fontMetrics().horizontalAdvance(caption) + 160);
    if (auto* edit = dlg.findChild<QLineEdit*>()) edit->setMinimumWidth(width - 24);
    if (dlg.exec() != QDialog::Accepted) return false;
    password = dlg.textValue();
    return true;
}

}  // namespace pellmora
