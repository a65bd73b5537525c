/*
 * Keeps TMountWatcher's list of mounted volumes current. The constructor reads the known volumes
 * once and watches the kernel's mount table through a notifier. Each change re-reads the table and
 * compares the new list with the previous one by key and mount point, so it can report what
 * appeared and what went.
 */
#include "platform/VolumesWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSet>
#include <QSocketNotifier>

namespace pellmora {

namespace {

// Key and mount point together, so a volume moved to another mount point differs from its old
// entry and shows as both appeared and gone.
QString placeOf(const VolumeIdentity& v) { return v.Key() + '\n' + v.mountPoint; }

QList<VolumeIdentity> missingFrom(const QList<VolumeIdentity>& from,
                                  const QList<VolumeIdentity>& in) {
    QSet<QString> places;
    for (const VolumeIdentity& v : in) places.insert(placeOf(v));
    QList<VolumeIdentity> out;
    for (const VolumeIdentity& v : from)
        if (!places.contains(placeOf(v))) out << v;
    return out;
}

}  // namespace

TMountWatcher::TMountWatcher(const VolumeRoots& roots, QObject* parent)
    : QObject(parent), volumes_(roots) {
    known_ = volumes_.KnownVolumes();
    fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    // poll() reports POLLPRI | POLLERR on the open table after each change.
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TMountWatcher::OnMountTableChanged);
}

TMountWatcher::~TMountWatcher() {
    // The notifier goes first, while its descriptor is still open.
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

void TMountWatcher::OnMountTableChanged() {
    // Reading the table from the watched descriptor re-arms it.
    char buf[4096];
    ::lseek(fd_, 0, SEEK_SET);
    // The bytes read are discarded; only reading to the end matters.
    while (::read(fd_, buf, sizeof buf) > 0) {
    }
    volumes_.Refresh();
    const QList<VolumeIdentity> now = volumes_.KnownVolumes();
    const QList<VolumeIdentity> appeared = missingFrom(now, known_);
    const QList<VolumeIdentity> gone = missingFrom(known_, now);
    known_ = now;
    Q_EMIT MountsChanged();
    if (!appeared.isEmpty() || !gone.isEmpty()) Q_EMIT VolumesChanged(appeared, gone);
}

}  // namespace pellmora
