#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace pellmora {

// Hands a message to the user's mail program: through xdg-email with an argument
// list, or, when that cannot be started, as a mailto: address opened on the desktop.
// The mail program's own window shows the message; the user sends it from there.
class TMAPIMail {
public:
    // One recipient a line; "CC:" and "BCC:" (any case) mark copy and blind copy.
    QStringList Recipients;
    QStringList Attachments;
    // Kept for callers; the mail program names attachments after their files.
    QStringList AttachmentNames;
    // The mail program always shows its editing window: xdg-email cannot send at once.
    bool EditDialog = true;
    // There is no address book to ask: each recipient is its own address.
    bool ResolveNames = false;
    bool RequestReceipt = false;
    QString SenderName;
    QString SenderAddress;
    QString Subject;
    QString Body;

    // Opens a mailto: address on the desktop (the fallback); none by default.
    std::function<bool(const QString& url)> OpenUrl;
    // The program run; found on PATH.
    QString Program = "xdg-email";

    // True when the message was handed over (the result code is 0).
    bool Send();
    int LastResult() const { return result_; }

    // The arguments of xdg-email for the message.
    QStringList Arguments() const;
    // The message as a mailto: address.
    QString MailtoUrl() const;

private:
    int result_ = 0;
};

// The result code of an xdg-email exit status.
int MailResultOfExitStatus(int status);
// The text of a result code.
QString MapiErrorText(int code);
// What the user is told of a failed hand-off: "MAPI Error <code>: <its text>".
QString MapiErrorMessage(int code);

}  // namespace pellmora
