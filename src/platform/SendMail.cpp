/*
 * Turns a TMAPIMail into either an xdg-email argument list or a mailto: URL and hands it to the
 * desktop. Send() looks the program up on PATH and runs it with Arguments(). If the program cannot
 * be found or started, it passes MailtoUrl() to OpenUrl instead. Each outcome is stored as a
 * numeric result code, which MapiErrorText and MapiErrorMessage turn into text.
 */
#include "platform/SendMail.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "platform/Logging.h"

namespace pellmora {

namespace {

enum Kind { To, Cc, Bcc };

struct Recipient {
    Kind kind;
    QString address;
};

QList<Recipient> Split(const QStringList& lines) {
    QList<Recipient> out;
    for (const QString& line : lines) {
        if (line.toUpper().startsWith("BCC:"))
            out << Recipient{Bcc, line.mid(4).trimmed()};
        else if (line.toUpper().startsWith("CC:"))
            out << Recipient{Cc, line.mid(3).trimmed()};
        else
            out << Recipient{To, line.trimmed()};
    }
    // A bare "CC:" or a blank line leaves an empty address, and those entries are dropped here.
    out.removeIf([](const Recipient& r) { return r.address.isEmpty(); });
    return out;
}

QString Encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// The main recipients as one mailto: address: a recipient never reaches the
// program as an argument of its own, where it could pass for an option.
QString ToAddresses(const QList<Recipient>& recipients) {
    QStringList to;
    for (const Recipient& r : recipients)
        if (r.kind == To) to << Encoded(r.address);
    // Each address is percent-encoded and the addresses are comma-joined; with no main recipients
    // the result is just "mailto:".
    return "mailto:" + to.join(',');
}

// How long the mail program is waited for before the message counts as handed
// over: some stay in the foreground until the user closes their window.
constexpr int kWaitMs = 3000;

}  // namespace

QStringList TMAPIMail::Arguments() const {
    const QList<Recipient> recipients = Split(Recipients);
    // CC and BCC addresses go only as values after their options; all main recipients go together
    // in the trailing mailto: argument.
    QStringList args{"--utf8"};
    for (const Recipient& r : recipients) {
        if (r.kind == Cc) args << "--cc" << r.address;
        if (r.kind == Bcc) args << "--bcc" << r.address;
    }
    if (!Subject.isEmpty()) args << "--subject" << Subject;
    if (!Body.isEmpty()) args << "--body" << Body;
    // Attachments are made absolute so they do not depend on the working folder of the mail
    // program.
    for (const QString& a : Attachments) args << "--attach" << QFileInfo(a).absoluteFilePath();
    args << ToAddresses(recipients);
    return args;
}

QString TMAPIMail::MailtoUrl() const {
    const QList<Recipient> recipients = Split(Recipients);
    QStringList query;
    for (const Recipient& r : recipients) {
        if (r.kind == Cc) query << "cc=" + Encoded(r.address);
        if (r.kind == Bcc) query << "bcc=" + Encoded(r.address);
    }
    if (!Subject.isEmpty()) query << "subject=" + Encoded(Subject);
    if (!Body.isEmpty()) query << "body=" + Encoded(Body);
    for (const QString& a : Attachments)
        query << "attach=" + Encoded(QFileInfo(a).absoluteFilePath());
    const QString to = ToAddresses(recipients);
    // Recipients {"a@x", "cc: b@y"} with subject "Hi there" give
    // "mailto:a%40x?cc=b%40y&subject=Hi%20there".
    return query.isEmpty() ? to : to + "?" + query.join('&');
}

bool TMAPIMail::Send() {
    const QString program = QStandardPaths::findExecutable(Program);
    if (program.isEmpty()) {
        qCWarning(lcPlatform) << Program << "was not found; the message goes as a mailto: address";
        // With no OpenUrl set, or when opening the URL fails, the result is 3 ("Logon failure" in
        // MapiErrorText).
        result_ = OpenUrl && OpenUrl(MailtoUrl()) ? 0 : 3;
        return result_ == 0;
    }
    auto* process = new QProcess;
    // All three standard streams go to the null device, so the child neither reads from nor writes
    // to this process's terminal.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, Arguments());
    if (!process->waitForStarted()) {
        delete process;
        result_ = OpenUrl && OpenUrl(MailtoUrl()) ? 0 : 3;
        return result_ == 0;
    }
    if (process->waitForFinished(kWaitMs)) {
        // A crashed mail program counts as result 2; a normal exit is mapped through
        // MailResultOfExitStatus.
        result_ = process->exitStatus() == QProcess::NormalExit
                      ? MailResultOfExitStatus(process->exitCode())
                      : 2;
        delete process;
    } else {
        // Still running: the mail program has the message. It outlives this call.
        result_ = 0;
        // The process has no parent, so it is only deleted once it finishes on its own.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    }
    if (result_ != 0) qCWarning(lcPlatform) << "mail hand-off failed:" << MapiErrorText(result_);
    return result_ == 0;
}

// Example: exit status 2 maps to 11, which MapiErrorText shows as "Attachment not found".
int MailResultOfExitStatus(int status) {
    switch (status) {
        case 0:
            return 0;
        case 1:  // an error in the command line
            return 17;
        case 2:  // a file given does not exist
            return 11;
        case 3:  // a tool it needs was not found: no mail program to reach
            return 3;
        case 4:  // the mail program failed
            return 2;
        case 5:  // no permission to read a file given
            return 12;
        default:
            return 2;
    }
}

QString MapiErrorText(int code) {
    static const char* const kTexts[] = {
        nullptr,                       // 0
        "User cancelled request",      // 1
        "General MAPI failure",        // 2
        "Logon failure",               // 3
        "Disk full",                   // 4
        "Insufficient memory",         // 5
        "Access denied",               // 6
        nullptr,                       // 7
        "Too many sessions",           // 8
        "Too many files open",         // 9
        "Too many recipients",         // 10
        "Attachment not found",        // 11
        "Failed to open attachment",   // 12
        "Failed to write attachment",  // 13
        "Unknown recipient",           // 14
        "Invalid recipient type",      // 15
        "No messages",                 // 16
        "Invalid message",             // 17
        "Text too large.",             // 18
        "Invalid session",             // 19
        "Type not supported",          // 20
        "Ambiguous recipient",         // 21
        "Message in use",              // 22
        "Network failure",             // 23
        "Invalid edit fields",         // 24
        "Invalid recipients",          // 25
        "Not supported",               // 26
    };
    // Codes 0, 7 and anything outside 1 to 26 give "Unknown Error Code: n".
    if (code >= 1 && code <= 26 && kTexts[code]) return kTexts[code];
    return "Unknown Error Code: " + QString::number(code);
}

QString MapiErrorMessage(int code) {
    return QString("MAPI Error %1: %2").arg(code).arg(MapiErrorText(code));
}

}  // namespace pellmora
