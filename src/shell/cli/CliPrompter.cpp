/*
 * Answers the program's prompts when no user can click anything. Each message is flattened onto
 * one line of standard error and counted, and each question returns the answer that changes
 * nothing. The catalogue password comes from PELLMORA_PASSWORD, or else from /dev/tty with echo
 * off. While that read runs, handlers for four terminating signals use two globals holding the
 * terminal's descriptor and its saved modes, so a signal puts the modes back before the process
 * ends.
 */
#include "shell/cli/CliPrompter.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace pellmora {

namespace {

// The terminal to give its echo back when a signal ends the prompt.
volatile sig_atomic_t g_ttyFd = -1;
termios g_ttyModes{};
// Signals whose default action ends the process; each one gets restoreEchoAndRaise only while the
// password is being read.
constexpr int kPromptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Puts the saved modes back, then resets the signal to its default action and raises it again, so
// the process still ends by the same signal, now with echo restored.
extern "C" void restoreEchoAndRaise(int sig) {
    if (g_ttyFd >= 0) ::tcsetattr(g_ttyFd, TCSANOW, &g_ttyModes);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

Answer CliPrompter::message(const QString& text, const QString& caption, MsgIcon,
                            MsgButtons buttons) {
    ++messages_;
    QString line = text;
    // The "\r\n" pair is replaced first, so a CRLF becomes one space rather than two.
    line.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');
    if (!caption.isEmpty()) line = caption + " " + line;
    std::fprintf(stderr, "pellmora-cli: %s\n", line.toLocal8Bit().constData());
    // Nobody can answer: the safe choice of each question.
    switch (buttons) {
        case MsgButtons::Ok:
            return Answer::Ok;
        case MsgButtons::OkCancel:
            return Answer::Cancel;
        case MsgButtons::YesNo:
            return Answer::No;
        case MsgButtons::YesNoCancel:
            return Answer::Cancel;
    }
    return Answer::Cancel;
}

int CliPrompter::choose(const QString& text, const QString& caption, MsgIcon icon,
                        const QStringList& choices) {
    message(text, caption, icon, MsgButtons::Ok);
    // With an empty list this returns -1.
    return static_cast<int>(choices.size()) - 1;  // the choice that changes nothing
}

PasswordAnswer CliPrompter::askCataloguePassword(bool, bool) {
    PasswordAnswer a;
    // When the variable is set, the terminal is never opened.
    if (const char* env = std::getenv("PELLMORA_PASSWORD")) {
        a.kind = PasswordAnswer::Ok;
        a.text = QString::fromLocal8Bit(env);
        return a;
    }
    // If the read fails, kind keeps the value a default PasswordAnswer has.
    if (ReadPasswordFromTerminal("Catalogue password: ", a.text)) a.kind = PasswordAnswer::Ok;
    return a;
}

bool ReadPasswordFromTerminal(const QString& prompt, QString& password) {
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    termios old{};
    if (::tcgetattr(fd, &old) != 0) {
        ::close(fd);
        return false;
    }
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still echoes the Enter key, so the cursor moves past the prompt while the typed
    // password stays hidden.
    quiet.c_lflag |= ECHONL;
    // Ctrl-C or a kill during the prompt must not leave the terminal without echo.
    g_ttyModes = old;
    // Set after g_ttyModes, so a signal arriving between the two assignments finds -1 and changes
    // nothing.
    g_ttyFd = fd;
    struct sigaction restore {};
    restore.sa_handler = restoreEchoAndRaise;
    sigemptyset(&restore.sa_mask);
    struct sigaction previous[std::size(kPromptSignals)] = {};
    for (size_t i = 0; i < std::size(kPromptSignals); ++i)
        ::sigaction(kPromptSignals[i], &restore, &previous[i]);
    const auto done = [&] {
        ::tcsetattr(fd, TCSAFLUSH, &old);
        for (size_t i = 0; i < std::size(kPromptSignals); ++i)
            ::sigaction(kPromptSignals[i], &previous[i], nullptr);
        g_ttyFd = -1;
        ::close(fd);
    };
    // Echo goes off before the prompt shows, so nothing typed after it is echoed.
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
    const QByteArray p = prompt.toLocal8Bit();
    if (::write(fd, p.constData(), p.size()) < 0) {
        done();
        return false;
    }
    QByteArray line;
    char c = 0;
    bool ok = false;
    // Reads one byte at a time until the newline. End of input or a read error leaves ok false,
    // though the bytes read so far are still copied into password.
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n') {
            ok = true;
            break;
        }
        line.append(c);
    }
    done();
    password = QString::fromLocal8Bit(line);
    // Overwrites the raw bytes before the buffer is released.
    line.fill('\0');
    return ok;
}

}  // namespace pellmora
