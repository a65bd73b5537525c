#pragma once

#include "net/FtpCopyFileThread.h"

class QWidget;

namespace pellmora {

// The FTP password prompt: a password field, so what is typed is never shown.
class TQtFtpPasswordAsker : public TFtpPasswordAsker {
public:
    explicit TQtFtpPasswordAsker(QWidget* parent = nullptr) : parent_(parent) {}
    bool AskFtpPassword(const QString& caption, const QString& prompt, QString& password) override;

private:
    QWidget* parent_;
};

}  // namespace pellmora
