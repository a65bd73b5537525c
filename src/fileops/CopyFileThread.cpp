#include "fileops/CopyFileThread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "ingest/adCRC.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"
#include "platform/Volumes.h"

namespace pellmora {

namespace {

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QByteArray nativeName(const QString& path) { return QFile::encodeName(path); }

struct Fd {
    int fd = -1;
    ~Fd() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

}  // namespace

QString AdaptiveCrcCompareText(const QString& file1, const QString& file2) {
    const TAdaptiveCrc a = ComputeAdaptiveCrc(file1);
    const TAdaptiveCrc b = ComputeAdaptiveCrc(file2);
    if (a.size == b.size && a.crc == b.crc)
        return "Adaptive CRC check passed.\r\nThis files may be identical.";
    return "Adaptive CRC check failed.\r\nThis files are different.";
}

qint64 CopyBlockSize(qint64 sourceSize) {
    if (sourceSize > 52428800) return 10485760;
    if (sourceSize > 26214400) return 5242880;
    return 1048576;
}

int CopyPercent(qint64 position, qint64 size) {
    if (size <= 0) return 100;
    const __int128 num = static_cast<__int128>(position) * 100;
    __int128 q = num / size;
    const __int128 r = num % size;
    if (2 * r > size || (2 * r == size && q % 2 == 1)) ++q;
    return static_cast<int>(q);
}

TSimpleCopyFileThread::TSimpleCopyFileThread(bool move, const QString& destination,
                                             const QString& source, int id)
    : TJobThread(id), Move(move), Source(source), Destination(destination) {
    StartTime = QDateTime::currentDateTime();
    FreeSpace = [](const QString& path) { return freeSpaceOf(path); };
    IsOpticalFolder = [](const QString& folder) {
        return TVolumes().DriveTypeOf(folder) == DRIVE_CDROM;
    };
}

TSimpleCopyFileThread::~TSimpleCopyFileThread() { stopThread(); }

bool TSimpleCopyFileThread::prepare(qint64& sourceSize, qint64& destSize, Mode& mode) {
    if (!FileSizeOf(Source, sourceSize)) {
        message("File \"" + Source + "\" not found.", "Error...", MsgIcon::Error);
        return false;
    }
    destSize = 0;
    mode = Mode::NewFile;
    struct stat dst {};
    if (::stat(nativeName(Destination).constData(), &dst) == 0) {
        struct stat src {};
        const bool sameInode = ::stat(nativeName(Source).constData(), &src) == 0 &&
                               src.st_dev == dst.st_dev && src.st_ino == dst.st_ino;
        // On a case-sensitive disk the same path in other letters is another
        // file; the same inode (a link, a second name) is the same file.
        if (sameInode || fullPath(Source) == fullPath(Destination)) {
            message("You can't copy file to itself!", "Error...", MsgIcon::Error);
            return false;
        }
        const bool canResume = FileSizeOf(Destination, destSize) && sourceSize > destSize;
        int answer = 0;
        if (overwriteAsker) {
            callOnUi([&] {
                answer = overwriteAsker->AskOverwrite(Destination, Source, 2, true, canResume);
            });
        }
        if (answer == 0) {
            Aborted = true;
            return false;
        }
        mode = answer == 2 && canResume ? Mode::Resume : Mode::Overwrite;
    }

    // Parts that a killed run of this copy left beside the destination.
    const QFileInfo target(Destination);
    sweepLeftovers(target.absolutePath(), target.fileName());

    qint64 free = FreeSpace(target.absolutePath());
    QString note;
    // -1 means the system cannot tell: no check at all, also when overwriting.
    if (mode == Mode::Overwrite && free >= 0) {
        free += destSize;
        note = " (including file to delete, size: " + FormatSizeLong(destSize) + ")";
    }
    const qint64 required = mode == Mode::Resume ? sourceSize - destSize : sourceSize;
    if (free >= 0 && free < required) {
        message("There is no room to copy file \"" + Source + "\"\r\nRequired: " +
                    FormatSizeLong(required) + "\r\nFree: " + FormatSizeLong(free) + note +
                    "\r\nInsufficient: " + FormatSizeShort(required - free) + "\r\nTask aborted.",
                "Error...", MsgIcon::Error);
        Aborted = true;
        return false;
    }
    return true;
}

bool TSimpleCopyFileThread::copy(qint64 sourceSize, Mode mode, bool& deleteDestination) {
    auto fail = [&](const QString& text) {
        message(text, QString(), MsgIcon::Error);
        return false;
    };
    // A new file is written under a temporary name beside the destination and
    // takes its name only when whole: a failed copy leaves nothing under that
    // name, a killed one a part that the next run of the same copy sweeps. A
    // resumed copy appends in place.
    std::optional<TempSibling> part;
    Fd resumed;
    int out = -1;
    if (mode == Mode::Resume) {
        resumed.fd = ::open(nativeName(Destination).constData(), O_RDWR | O_CLOEXEC);
        if (resumed.fd < 0)
            return fail("Cannot create file \"" + Destination + "\". " + systemError(errno));
        out = resumed.fd;
    } else {
        part.emplace(Destination);
        if (!part->ok())
            return fail("Cannot create file \"" + Destination + "\". " + part->error());
        out = part->fd();
    }
    Fd in;
    in.fd = ::open(nativeName(Source).constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) return fail("Cannot open file \"" + Source + "\". " + systemError(errno));
    qint64 pos = 0;
    if (mode == Mode::Resume) {
        pos = ::lseek(out, 0, SEEK_END);
        if (pos < 0 || ::lseek(in.fd, pos, SEEK_SET) != pos) return fail(systemError(errno));
    }
    ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    const qint64 block = CopyBlockSize(sourceSize);
    std::unique_ptr<char[]> buffer(new char[block]);
    // The kernel copies from file to file where it can, without the trip through our
    // buffer (and a file system may share or copy on the server); what it refuses
    // goes through the buffer.
    bool inKernel = true;
    QElapsedTimer sample;
    sample.start();
    qint64 sinceSample = 0;
    qint64 count = 0;
    do {
        holdWhileSuspended();
        if (terminated_) break;
        count = std::max<qint64>(0, std::min(block, sourceSize - pos));
        qint64 done = 0;
        if (inKernel) {
            while (done < count) {
                const ssize_t c = ::copy_file_range(in.fd, nullptr, out, nullptr,
                                                    static_cast<size_t>(count - done), 0);
                if (c < 0 && errno == EINTR) continue;
                if (c <= 0) break;
                done += c;
            }
            // Refused, failed or short: the buffer goes on from here and names the error.
            if (done < count) inKernel = false;
        }
        const qint64 rest = count - done;
        qint64 got = 0;
        while (got < rest) {
            const ssize_t r = ::read(in.fd, buffer.get() + got, rest - got);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return fail("Read error on \"" + Source + "\". " + systemError(errno));
            if (r == 0)
                return fail("Read error on \"" + Source +
                            "\". The file became shorter while it was copied.");
            got += r;
        }
        for (qint64 put = 0; put < rest;) {
            const ssize_t w = ::write(out, buffer.get() + put, rest - put);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return fail("Write error on \"" + Destination + "\". " + systemError(errno));
            put += w;
        }
        pos += count;
        if (count > 0) {
            LastBlockSize = count;
            ++BlocksCopied;
        }
        Percent = CopyPercent(pos, sourceSize);
        sinceSample += count;
        const qint64 elapsed = sample.elapsed();
        const bool sampleDue = elapsed > 1000;
        if (sampleDue) Speed = (sinceSample / 1024.0) / (elapsed / 1000.0);
        if (OnProgress && Percent != LastReportedPercent) callOnUi([this] { OnProgress(*this); });
        LastReportedPercent = Percent;
        if (sampleDue) {
            sample.restart();
            sinceSample = 0;
        }
    } while (count != 0);

    // The part takes the destination's name; a move's rename is made durable.
    const auto takeName = [&] {
        if (Move) return renameDurably(part->path(), Destination);
        return ::rename(nativeName(part->path()).constData(),
                        nativeName(Destination).constData()) == 0;
    };
    if (terminated_) {
        bool answered = false;
        if (message("Delete file \"" + Destination + "\"?", "Operation aborted...",
                    MsgIcon::Question, MsgButtons::YesNo, &answered) == Answer::Yes) {
            deleteDestination = mode == Mode::Resume;  // a part goes by itself
        } else if (part && answered) {
            // Kept at the user's word: it takes the name, and a later copy offers "Continue".
            if ((Move && ::fsync(out) != 0) || !takeName())
                qCWarning(lcFileOps) << "the kept part is not renamed:" << systemError(errno);
            // Once renamed this only closes it; a part that could not be renamed goes.
            part->discard();
        }
    } else {
        // A move's file must be whole and on the disk before it takes its name
        // and its source goes; a copy gets the same check of its size.
        struct stat st {};
        if (Move && ::fsync(out) != 0)
            return fail("Write error on \"" + Destination + "\". " + systemError(errno));
        if (::fstat(out, &st) != 0 || st.st_size != sourceSize)
            return fail("Write error on \"" + Destination + "\". The copy is incomplete.");
        // A folder removed meanwhile takes the open file with it, writes and all.
        const QString written = part ? part->path() : Destination;
        struct stat byPath {};
        if (::stat(nativeName(written).constData(), &byPath) != 0 || byPath.st_ino != st.st_ino ||
            byPath.st_dev != st.st_dev)
            return fail("Write error on \"" + Destination +
                        "\". The file is no longer in its folder.");
        struct stat src {};
        if (::fstat(in.fd, &src) == 0) {
            mode_t m = src.st_mode & 07777;
            // Files from a disc come read-only; their copies need not stay so.
            if (!(m & S_IWUSR) && IsOpticalFolder &&
                IsOpticalFolder(QFileInfo(Source).absolutePath()))
                m |= S_IWUSR;
            // Some volumes (FAT) take only some modes: a refusal is no failure.
            ::fchmod(out, m);
        }
        if (part) {
            if (!takeName())
                return fail("Write error on \"" + Destination + "\". " + systemError(errno));
            // Renamed, this only closes it.
            part->discard();
        }
    }
    EndTime = QDateTime::currentDateTime();
    if (terminated_)
        Aborted = true;
    else
        Done = true;
    return true;
}

void TSimpleCopyFileThread::Run() {
    StartTime = EndTime = QDateTime::currentDateTime();
    Done = Aborted = false;
    // Cancelled before its first step: nothing is touched.
    if (terminated_) {
        Aborted = true;
        return;
    }
    qint64 sourceSize = 0, destSize = 0;
    Mode mode = Mode::NewFile;
    if (!prepare(sourceSize, destSize, mode)) {
        EndTime = QDateTime::currentDateTime();
        return;
    }
    // An overwrite keeps the old file until the new one, written beside it, takes its name.
    bool deleteDestination = false;
    if (!copy(sourceSize, mode, deleteDestination)) EndTime = QDateTime::currentDateTime();
    if (deleteDestination) QFile::remove(Destination);
    if (Done && Move) finishMove();
}

void TSimpleCopyFileThread::finishMove() {
    // Both files are whole now: whoever keeps the file's place follows it
    // before the source goes, or the move is taken back.
    bool follows = true;
    if (MoveFollowUp && !callOnUi([&] { follows = MoveFollowUp(); })) follows = false;
    if (!follows) {
        qCWarning(lcFileOps) << "move job" << Id << "taken back; the file stays at its source";
        if (::unlink(nativeName(Destination).constData()) != 0)
            qCWarning(lcFileOps) << "moved file's copy not deleted:" << systemError(errno);
        Done = false;
        EndTime = QDateTime::currentDateTime();
        return;
    }
    if (::unlink(nativeName(Source).constData()) != 0)
        qCWarning(lcFileOps) << "moved file's source not deleted:" << systemError(errno);
}

}  // namespace pellmora
