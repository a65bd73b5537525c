/*
 * Runs one FTP download or upload on a job thread. Run resets the job's state and takes the FTP
 * address from the destination for an upload or from the source for a download. It gets a user and
 * password through the prompters, connects a TFtpSession and hands it to download or upload. Both
 * of those call transferStart before the session moves any bytes, and pass workStep as the
 * session's progress callback; workStep measures speed, reports the percent on the UI thread and
 * turns a cancel request into a stop. A new or replacing download is written to a temporary
 * sibling that takes the destination's name only after the size checks pass. A password the user
 * typed is shared with later jobs through TFtpPasswordAsker, and a remembered one the server
 * refuses is dropped.
 */
#include "net/FtpCopyFileThread.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <optional>

#include "ingest/adCRC.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QByteArray nativeName(const QString& path) { return QFile::encodeName(path); }

// The end time of a job that failed after its prompts: the time of day zero.
QDateTime zeroTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

// Milliseconds on a process-wide clock that the static initializer starts on the first call; only
// differences between ticks are used.
qint64 tick() {
    static QElapsedTimer clock;
    static const bool started = (clock.start(), true);
    (void)started;
    return clock.elapsed();
}

// What open(..., 0666) would give a new file under the process's umask.
unsigned newFileMode() {
    // Reads the umask in octal from the "Umask:" line of /proc/self/status. Umask 022 gives 0666 &
    // ~022 = 0644. Without the file or a readable value, 0644 is returned.
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) return 0666 & ~mask;
            }
    return 0644;
}

// Closes its descriptor when it leaves scope, so each early return in download and upload releases
// the file; -1 means there is nothing to close.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

namespace {

// Key of the remembered-password table: the lower-cased host, the port number and the user. "Host"
// and "host" on one port share an entry, while different ports or users do not.
QString passwordKey(const TFtpAddress& server, const QString& user) {
    return server.host.toLower() + ":" + QString::number(server.PortNumber()) + "\n" + user;
}

}  // namespace

// Each of these three methods takes the mutex, because jobs on their own threads share one asker
// and may read, store and drop passwords at the same time.
QString TFtpPasswordAsker::Remembered(const TFtpAddress& server, const QString& user) const {
    const std::lock_guard lock(mutex_);
    return remembered_.value(passwordKey(server, user));
}

void TFtpPasswordAsker::Remember(const TFtpAddress& server, const QString& user,
                                 const QString& password) {
    const std::lock_guard lock(mutex_);
    remembered_.insert(passwordKey(server, user), password);
}

void TFtpPasswordAsker::Forget(const TFtpAddress& server, const QString& user) {
    const std::lock_guard lock(mutex_);
    remembered_.remove(passwordKey(server, user));
}

// A total of 0 or less means the size is unknown, and gives 0 without calling CopyPercent.
int FtpPercent(qint64 position, qint64 total) {
    if (total <= 0) return 0;
    return CopyPercent(position, total);
}

TFTPCopyFileThread::TFTPCopyFileThread(bool upload, const QString& destination,
                                       const QString& source, int id)
    : TJobThread(id), Upload(upload), Source(source), Destination(destination) {
    StartTime = QDateTime::currentDateTime();
    EndTime = zeroTime();
    // The platform's free-space probe by default; MakeFtpJob replaces it when the request brings
    // its own.
    FreeSpace = [](const QString& path) { return freeSpaceOf(path); };
}

TFTPCopyFileThread::~TFTPCopyFileThread() { stopThread(); }

void TFTPCopyFileThread::showError(const QString& text) {
    // The text may quote an address; its password is never shown.
    message(MaskFtpPasswords(text), QString(), MsgIcon::Error);
}

// Asks for the user only when the address has none, offering "anonymous". Asks for the password
// only when the address has none and no password is remembered for this server and user. Returns
// false when there is no prompter or asker, when the call to the UI thread fails, or when the user
// cancels. passwordAsked_ marks a typed password to remember after a good connect;
// passwordRemembered_ marks one to forget if the login is refused.
bool TFTPCopyFileThread::credentials() {
    const QString caption = "FTP connection to " + address_.host + "...";
    user_ = address_.user;
    password_ = address_.password;
    if (user_.isEmpty()) {
        QString value = "anonymous";
        bool answered = false;
        if (!prompter ||
            !callOnUi([&] { answered = prompter->inputQuery(caption, "Username:", value); }) ||
            !answered)
            return false;
        user_ = value;
    }
    // Cleared on every call, so the previous run's answers do not decide what this run remembers
    // or forgets.
    passwordAsked_ = passwordRemembered_ = false;
    if (password_.isEmpty() && passwordAsker) {
        password_ = passwordAsker->Remembered(address_, user_);
        passwordRemembered_ = !password_.isEmpty();
    }
    if (password_.isEmpty()) {
        QString value;
        bool answered = false;
        if (!passwordAsker || !callOnUi([&] {
                answered = passwordAsker->AskFtpPassword(caption, "Password:", value);
            }) ||
            !answered)
            return false;
        password_ = value;
        passwordAsked_ = true;
    }
    return true;
}

void TFTPCopyFileThread::Run() {
    StartTime = QDateTime::currentDateTime();
    EndTime = zeroTime();
    Done = Aborted = false;
    ResumeOffset = 0;
    // Cancelled while queued: nothing is asked or touched.
    if (terminated_) {
        Aborted = true;
        EndTime = QDateTime::currentDateTime();
        return;
    }
    address_ = SplitFtpAddress(Upload ? Destination : Source);
    // Without a user or password the job ends with no message, and with neither Done nor Aborted
    // set.
    if (!credentials()) {
        EndTime = QDateTime::currentDateTime();
        return;
    }
    TFtpSession session(address_, user_, password_, security);
    session.SetStallLimit(StallSeconds);
    // Only NotConnected stops here. Connect reports other failures as Ok, so a missing remote file
    // is reported by the transfer itself.
    if (session.Connect() == TFtpSession::Outcome::NotConnected) {
        qCWarning(lcNet) << "FTP job" << Id << "not connected:" << session.ErrorText();
        // A remembered password that the server refuses is dropped, so the next job asks again
        // instead of failing the same way.
        if (passwordRemembered_ && session.LoginRefused()) passwordAsker->Forget(address_, user_);
        QString text = "Can't connect to \"" + address_.host + "\"";
        if (session.CertificateRefused())
            text += "\r\nThe server's certificate cannot be verified: " + session.ErrorText();
        else if (session.TlsMissing())
            text += "\r\n" + session.ErrorText();
        showError(text);
        return;
    }
    // A typed password is kept only after the server has accepted the login.
    if (passwordAsked_) passwordAsker->Remember(address_, user_, password_);
    if (Upload)
        upload(session);
    else
        download(session);
}

// Checks the announced size, asks what to do with an existing destination and checks the free
// space. It then writes into a part file, or appends for a resume. Finally it checks the byte
// count before the part takes the destination's name.
void TFTPCopyFileThread::download(TFtpSession& session) {
    const QString remote = address_.RemoteName();
    QString nonsense;
    // RemoteSize returns -1 when the size is unknown; it sets nonsense only when the server
    // answered with text that is not a non-negative size.
    const qint64 remoteSize = session.RemoteSize(&nonsense);
    if (!nonsense.isNull()) {
        // A size no file has: nothing it sends could be checked against it.
        showError("The server gave \"" + nonsense + "\" as the size of \"" + remote +
                  "\"; the file is not downloaded.");
        return;
    }
    // An unknown size of -1 counts as 0, so FtpPercent reports 0 for the whole transfer.
    TotalSize = remoteSize < 0 ? 0 : remoteSize;

    Mode mode = Mode::NewFile;
    qint64 localSize = 0;
    if (QFileInfo::exists(Destination) && FileSizeOf(Destination, localSize)) {
        // Resume is offered only when the remote size is unknown or larger than the local one.
        // Remote 100 and local 40 may resume from byte 40; remote 40 and local 40 may not.
        const bool canResume = remoteSize == -1 || remoteSize > localSize;
        int answer = 0;
        if (overwriteAsker)
            callOnUi([&] {
                answer = overwriteAsker->AskOverwrite(Destination, remote, 2, false, canResume);
            });
        // Without an overwriteAsker the answer stays 0 and the job is aborted as if the user
        // declined. Answer 2 resumes when resuming is possible; any other nonzero answer
        // overwrites.
        if (answer == 0) {
            Aborted = true;
            return;
        }
        mode = answer == 2 && canResume ? Mode::Resume : Mode::Overwrite;
    }

    const QFileInfo target(Destination);
    if (remoteSize != -1) {
        qint64 free = FreeSpace ? FreeSpace(target.absolutePath()) : -1;
        QString note;
        // -1: the system cannot tell, and the download goes on unchecked.
        if (mode == Mode::Overwrite && free >= 0) {
            free += localSize;
            note = " (including file to delete, size: " + FormatSizeLong(localSize) + ")";
        }
        // A resume needs only the remainder: remote 100 and local 40 require 60.
        const qint64 required = mode == Mode::Resume ? remoteSize - localSize : remoteSize;
        if (free >= 0 && free < required) {
            message("There is no room to download file \"" + remote + "\"\r\nRequired: " +
                        FormatSizeLong(required) + "\r\nFree: " + FormatSizeLong(free) + note +
                        "\r\nInsufficient: " + FormatSizeShort(required - free) +
                        "\r\nTask aborted.",
                    "Error...", MsgIcon::Error);
            Aborted = true;
            return;
        }
    }
    ResumeOffset = mode == Mode::Resume ? localSize : 0;

    // A new or replacing download is written beside the destination and takes its
    // name only when whole: a failed, cancelled or killed one leaves the old file
    // as it was (a killed one also a part, swept here by the next run). A resumed
    // download appends to the part the user chose to keep.
    sweepLeftovers(target.absolutePath(), target.fileName());
    // part holds the temporary sibling for a new file or an overwrite, and resumed holds the
    // descriptor of the file appended to; out is whichever of them is in use.
    std::optional<TempSibling> part;
    Fd resumed;
    int out = -1;
    if (mode == Mode::Resume) {
        // With O_APPEND the new bytes land after the ones kept locally, which is where
        // ResumeOffset tells the server to start.
        resumed.fd = ::open(nativeName(Destination).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (resumed.fd < 0) {
            showError("Cannot create file \"" + Destination + "\". " + systemError(errno));
            return;
        }
        out = resumed.fd;
    } else {
        part.emplace(Destination);
        if (!part->ok()) {
            showError("Cannot create file \"" + Destination + "\". " + part->error());
            return;
        }
        out = part->fd();
    }
    QString writeError;
    qint64 received = 0;
    // Writes each chunk in full, retrying after EINTR and after short writes. The first failure
    // keeps its message and returns false, which makes the session stop. received counts only
    // chunks that were written whole.
    const auto write = [&](const char* data, size_t size) {
        for (size_t put = 0; put < size;) {
            const ssize_t w = ::write(out, data + put, size - put);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                writeError = "Write error on \"" + Destination + "\". " + systemError(errno);
                return false;
            }
            put += static_cast<size_t>(w);
        }
        received += static_cast<qint64>(size);
        return true;
    };
    transferStart();
    const TFtpSession::Outcome o =
        session.Download(ResumeOffset, write, [this](qint64 count) { return workStep(count); });
    // From here on, workStep no longer marks the job as aborted when a cancel is pending.
    inTransfer_ = false;
    // The appended file is closed here so that an error from close still counts as a write error;
    // the Fd guard then has nothing left to close.
    if (o == TFtpSession::Outcome::Ok && resumed.fd >= 0) {
        if (::close(resumed.fd) != 0 && writeError.isEmpty())
            writeError = "Write error on \"" + Destination + "\". " + systemError(errno);
        resumed.fd = -1;
    }
    // A session that failed while a cancel was pending counts as that cancel, not as an error.
    if (o == TFtpSession::Outcome::Cancelled || (o != TFtpSession::Outcome::Ok && terminated_)) {
        // The client's own silence after a cancel: no message.
        Aborted = true;
        Done = false;
        return;
    }
    if (o != TFtpSession::Outcome::Ok || !writeError.isEmpty()) {
        showError(!writeError.isEmpty() ? writeError : session.ErrorText());
        return;
    }
    // Reports the final count even when the last progress call came before the last chunk, so
    // Position and Percent cover the whole transfer.
    workStep(received);
    // Example: 1000 bytes announced, resumed from 400, 500 received gives 900, and the message
    // says 100 are missing. A part file is not committed in that case, so the destination is left
    // as it was.
    if (remoteSize >= 0 && ResumeOffset + received != remoteSize) {
        const qint64 got = ResumeOffset + received;
        showError(
            got < remoteSize
                ? QString("The download of \"%1\" ended after %2 of %3 bytes; %4 are missing.")
                      .arg(remote)
                      .arg(got)
                      .arg(remoteSize)
                      .arg(remoteSize - got)
                : QString("The download of \"%1\" gave %2 bytes, more than the %3 the "
                          "server announced.")
                      .arg(remote)
                      .arg(got)
                      .arg(remoteSize));
        return;
    }
    if (part) {
        // A replaced file keeps its permissions; a new one gets the usual ones.
        const int kept = mode == Mode::Overwrite ? filePermissionBits(Destination) : -1;
        QString why;
        if (!part->commit(kept >= 0 ? unsigned(kept) : newFileMode(), false, &why)) {
            showError("Write error on \"" + Destination + "\". " + why);
            return;
        }
    }
    // Done is set only here, after every check has passed.
    EndTime = QDateTime::currentDateTime();
    Done = true;
}

// TotalSize is the local file's size, or 0 if it cannot be read. It is announced to the server,
// and after the session the number of bytes read must match it.
void TFTPCopyFileThread::upload(TFtpSession& session) {
    qint64 size = 0;
    TotalSize = FileSizeOf(Source, size) ? size : 0;
    Fd in;
    in.fd = ::open(nativeName(Source).constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) {
        showError("Cannot open file \"" + Source + "\". " + systemError(errno));
        return;
    }
    ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    QString readError;
    qint64 sent = 0;
    // Retries after EINTR. A read error keeps its message and returns -1, which the session turns
    // into an abort; 0 at the end of the file ends the upload. sent counts every byte handed to
    // the session.
    const auto read = [&](char* buffer, size_t room) -> qint64 {
        for (;;) {
            const ssize_t r = ::read(in.fd, buffer, room);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                readError = "Read error on \"" + Source + "\". " + systemError(errno);
                return -1;
            }
            sent += r;
            return r;
        }
    };
    transferStart();
    const TFtpSession::Outcome o =
        session.Upload(TotalSize, read, [this](qint64 count) { return workStep(count); });
    inTransfer_ = false;
    if (o == TFtpSession::Outcome::Cancelled) {
        Aborted = true;
        Done = false;
        return;
    }
    if (o != TFtpSession::Outcome::Ok) {
        // An upload's error is always shown, also after a cancel request.
        Aborted = terminated_;
        showError(!readError.isEmpty() ? readError : session.ErrorText());
        return;
    }
    workStep(sent);
    // Example: 1000 bytes announced but only 800 read gives "ended after 800 of 1000 bytes".
    if (sent != TotalSize) {
        showError(QString("The upload of \"%1\" ended after %2 of %3 bytes.")
                      .arg(Source)
                      .arg(sent)
                      .arg(TotalSize));
        return;
    }
    EndTime = QDateTime::currentDateTime();
    Done = true;
}

// Sets Position and Percent to the starting point and reports them once before the session runs,
// so a resumed download of 100 bytes from byte 40 opens at 40%.
void TFTPCopyFileThread::transferStart() {
    inTransfer_ = true;
    Position = ResumeOffset;
    // A resumed download starts where its local part ends.
    Percent = FtpPercent(Position, TotalSize);
    Speed = 0;
    sinceSample_ = 0;
    lastCount_ = 0;
    if (OnProgress) callOnUi([this] { OnProgress(*this); });
    LastReportedPercent = Percent;
    // The first step computes a speed at once.
    sampleStart_ = tick() - 1010;
}

// count is the session's running byte total for this transfer, not a delta; its growth over
// lastCount_ adds up in sinceSample_. Speed is KiB per second over a sample, refreshed once more
// than a second has passed. OnProgress runs on the UI thread only when the whole-number percent
// changes. Returning false tells the session to stop, which happens when a cancel is pending
// during a transfer.
bool TFTPCopyFileThread::workStep(qint64 count) {
    holdWhileSuspended();
    // libcurl also calls while no byte moves; a step is a step of bytes, or the
    // first sample would measure nothing.
    if (count > lastCount_) {
        sinceSample_ += count - lastCount_;
        lastCount_ = count;
    } else if (!(terminated_ && inTransfer_)) {
        return true;
    }
    const qint64 elapsed = tick() - sampleStart_;
    const bool sampleDue = elapsed > 1000;
    // Example: 2,097,152 bytes (2048 KiB) over 1500 ms gives 2048 / 1.5, about 1365 KiB/s.
    if (sampleDue) Speed = (sinceSample_ / 1024.0) / (elapsed / 1000.0);
    // The session counts from the resume point, so the local offset is added to get the place in
    // the whole file.
    Position = count + ResumeOffset;
    Percent = FtpPercent(Position, TotalSize);
    if (OnProgress && Percent != LastReportedPercent) callOnUi([this] { OnProgress(*this); });
    LastReportedPercent = Percent;
    if (sampleDue) {
        sampleStart_ = tick();
        sinceSample_ = 0;
    }
    if (terminated_ && inTransfer_) {
        Aborted = true;
        Done = false;
        return false;
    }
    return true;
}

}  // namespace pellmora
