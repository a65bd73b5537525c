#include "shell/cli/CliPrompter.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace pellmora {

Answer CliPrompter::message(const QString& text, const QString& caption, MsgIcon,
                            MsgButtons buttons) {
    ++messages_;
    QString line = text;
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

PasswordAnswer CliPrompter::askCataloguePassword(bool) {
    PasswordAnswer a;
    if (const char* env = std::getenv("PELLMORA_PASSWORD")) {
        a.kind = PasswordAnswer::Ok;
        a.text = QString::fromLocal8Bit(env);
        return a;
    }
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
    const QByteArray p = prompt.toLocal8Bit();
    if (::write(fd, p.constData(), p.size()) < 0) {
        ::close(fd);
        return false;
    }
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
    QByteArray line;
    char c = 0;
    bool ok = false;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n') {
            ok = true;
            break;
        }
        line.append(c);
    }
    ::tcsetattr(fd, TCSAFLUSH, &old);
    ::close(fd);
    password = QString::fromLocal8Bit(line);
    line.fill('\0');
    return ok;
}

}  // namespace pellmora
