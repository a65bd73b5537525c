/*
 * Works out where a record's media file can be reached, and where a new import path lives. A
 * record carries four flag columns and four address columns, indexed by LocationKind and filtered
 * by kLocationMaskBit. ResolveRecordFile reads them, asks the user through TSourceDialogs when
 * more than one location is enabled, and then checks the chosen one. Disc locations go through
 * WaitForDisc, whose TDiscWaiter the dialog polls until the file turns up on the recorded path or
 * on a mounted optical volume. ClassifyImportPath maps a new path to a kind by its prefix or by
 * its drive type.
 */
#include "ingest/MediaLocations.h"

#include <QDir>
#include <QFileInfo>

#include "catalogue/DbEngine.h"
#include "ingest/SourceDialogs.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"
#include "platform/Volumes.h"

namespace pellmora {

namespace {

// The three tables share their index order with LocationKind: 0 hard disk, 1 CD, 2 local network,
// 3 FTP.
const char* const kFlagColumns[4] = {"ISON_HDD", "ISON_CD", "ISON_LOCALNET", "ISON_FTP"};
const char* const kAddressColumns[4] = {"HDD_FULLNAME", "CD_FILENAME", "LOCALNET_URL", "FTP_URL"};
const char* const kSourceCaptions[4] = {"Hard Disk Drive", "Compact Disk", "Local Network",
                                        "FTP Drive"};

QString quotedPath(const QString& path) { return "\"" + path + "\""; }

}  // namespace

bool IsFtpAddress(const QString& path) { return path.startsWith("FTP:", Qt::CaseInsensitive); }

QString FtpFileName(const QString& path) {
    if (!IsFtpAddress(path)) return QString();
    QString rest = path.mid(4);
    const int slash = rest.lastIndexOf('/');
    return slash >= 0 ? rest.mid(slash + 1) : rest;
}

QString FileNameOf(const QString& path) {
    if (IsFtpAddress(path)) return FtpFileName(path);
    // Only '/' separates the name. With none, lastIndexOf gives -1 and the whole path comes back.
    return path.mid(path.lastIndexOf('/') + 1);
}

ImportPathClass ClassifyImportPath(const QString& path, const TVolumes& volumes) {
    ImportPathClass c;
    // FTP paths are accepted without asking the volumes anything.
    if (IsFtpAddress(path)) {
        c.accepted = true;
        c.kind = LocFtp;
        return c;
    }
    if (path.startsWith("HTTP:", Qt::CaseInsensitive)) {
        c.error = "HTTP protocol is currently unsupported.\rTry the FTP connection if available.";
        return c;
    }
    // The folder keeps its trailing slash, so "/mnt/x/a.avi" gives "/mnt/x/". A bare file name is
    // looked up as ".", the current directory.
    const QString folder = path.left(path.lastIndexOf('/') + 1);
    switch (volumes.DriveTypeOf(folder.isEmpty() ? QString(".") : folder)) {
        // USB disks and card readers hold collections like fixed disks do.
        case DRIVE_REMOVABLE:
        case DRIVE_FIXED:
            c.accepted = true;
            c.kind = LocHdd;
            break;
        case DRIVE_REMOTE:
            c.accepted = true;
            c.kind = LocLocalNet;
            break;
        case DRIVE_CDROM:
            c.accepted = true;
            c.kind = LocCd;
            break;
        case DRIVE_NO_ROOT_DIR:
            c.error = "The root directory does not exist:\r" + quotedPath(path);
            break;
        case DRIVE_RAMDISK:
            c.error =
                "RAM drives are currently unsupported.\rYou can copy the file to hard disk "
                "and try again.";
            break;
        default:
            c.error = "The drive type cannot be determined:\r" + quotedPath(path);
            break;
    }
    return c;
}

SourceChoice MakeSourceChoice(const bool flags[4], const QString addresses[4]) {
    SourceChoice choice;
    // Example: with only CD and FTP flagged, k=3 sets checked to 3 and then k=1 sets it to 1, so
    // CD is preselected. Disabled kinds keep their bare caption.
    for (int k = 3; k >= 0; --k) {
        choice.captions[k] = kSourceCaptions[k];
        choice.enabled[k] = flags[k];
        if (flags[k]) {
            // Checked from FTP up to hard disk: the first enabled kind stays checked.
            choice.captions[k] += " (" + addresses[k] + ")";
            choice.checked = k;
        }
    }
    return choice;
}

TDiscWaiter::TDiscWaiter(const QString& expected, const QString& message, const TVolumes& volumes)
    : message_(message), roots_(volumes.OpticalMountPoints()) {
    // Quotes come off before the path is made absolute, or a quoted path would
    // be taken for a relative one.
    QString e = expected;
    // "\"/cd/a.avi\"" loses both quotes; a single stray quote character is left as it is.
    if (e.size() >= 2 && e.startsWith('"') && e.endsWith('"')) e = e.mid(1, e.size() - 2);
    if (!e.isEmpty()) e = QFileInfo(e).isAbsolute() ? e : QDir::current().absoluteFilePath(e);
    expected_ = e;
    // Where the recorded path still lies under a mounted optical volume, that
    // mount point is its "drive letter".
    for (const QString& r : roots_)
        if (expected_.startsWith(r + "/")) recordedRoots_ << r;
}

QStringList TDiscWaiter::candidates(const QString& root) const {
    QStringList out;
    // Example: "/media/cd/dir/a.avi", recorded under "/media/cd" and polled at root "/media/cd1",
    // gives "/media/cd1/dir/a.avi".
    for (const QString& r : recordedRoots_) out << root + expected_.mid(r.size());
    if (!out.isEmpty()) return out;
    // The recorded volume is not mounted: try the path's tails below root, longest first.
    const QStringList parts = expected_.split('/', Qt::SkipEmptyParts);
    // For "/old/dir/a.avi" the parts are old, dir and a.avi, giving root/dir/a.avi and then
    // root/a.avi. The full path is never joined to root, and a one-part path gives no candidates.
    for (int k = 1; k < parts.size(); ++k) out << root + "/" + parts.mid(k).join('/');
    return out;
}

bool TDiscWaiter::Poll() {
    if (expected_.isEmpty()) return false;
    QString found;
    if (fileExists(expected_)) found = expected_;
    // Every optical volume is tried; the last one holding the file wins.
    for (const QString& root : roots_) {
        for (const QString& c : candidates(root)) {
            if (fileExists(c)) {
                found = c;
                break;
            }
        }
    }
    // A failed poll leaves any found_ from an earlier success in place.
    if (found.isEmpty()) return false;
    found_ = found;
    return true;
}

bool WaitForDisc(TSourceDialogs& dialogs, const TVolumes& volumes, const QString& expected,
                 const QString& message, QString& found) {
    TDiscWaiter waiter(expected, message, volumes);
    // Success needs both the dialog's answer and a found file; otherwise found is cleared.
    const bool ok = dialogs.AskForDisc(waiter) && !waiter.Found().isEmpty();
    found = ok ? waiter.Found() : QString();
    return ok;
}

bool ResolveRecordFile(TDbTable& table, int mask, QString& path, TSourceDialogs& dialogs,
                       const TVolumes& volumes) {
    // Cleared first, so a database error or a refused choice returns an empty path. Once a kind is
    // chosen, the path holds its address even when the check then fails.
    path.clear();
    try {
        bool flags[4];
        QString addresses[4];
        int left = 0, only = -1;
        for (int k = 0; k < 4; ++k) {
            // A kind counts only when the caller's mask allows it and its flag column is set.
            // Addresses are read for all four kinds.
            flags[k] =
                (mask & kLocationMaskBit[k]) && table.FieldByName(kFlagColumns[k]).AsBoolean();
            addresses[k] = table.FieldByName(kAddressColumns[k]).AsString();
            if (flags[k]) {
                ++left;
                only = k;
            }
        }
        // left counts the enabled kinds. With exactly one, only holds it and no dialog is shown.
        if (left == 0) return false;
        int kind = only;
        if (left > 1) {
            kind = dialogs.SelectSource(MakeSourceChoice(flags, addresses));
            // An answer outside 0 to 3, or one naming a disabled kind, ends with false.
            if (kind < 0 || kind > 3 || !flags[kind]) return false;
        }
        path = addresses[kind];
        switch (kind) {
            case LocHdd:
            case LocLocalNet:
                // Local and network files must exist now; there is no waiting for them.
                return fileExists(path);
            case LocCd: {
                QString found;
                const bool ok =
                    WaitForDisc(dialogs, volumes, path, "Plaese insert CD with \r\n" + path, found);
                // The path becomes the place where the disc file was found, or empty when the wait
                // failed.
                path = found;
                return ok;
            }
            default:
                return true;  // FTP addresses are not checked
        }
    } catch (const EDbError& e) {
        // A database error while reading the columns is logged and reported the same way as an
        // unreachable file.
        qCWarning(lcIngest) << "reading the media locations of a record failed:" << e.text();
        return false;
    }
}

}  // namespace pellmora
