#pragma once

#include <QList>
#include <QObject>

#include "platform/Volumes.h"

class QSocketNotifier;

namespace pellmora {

// Notices mounts and unmounts while the program runs. The kernel marks the
// mount table with an exceptional condition when it changes, so the watch
// costs nothing while nothing changes.
class TMountWatcher : public QObject {
    Q_OBJECT
public:
    // The system's mount table; roots name the device folders of the identities.
    explicit TMountWatcher(const VolumeRoots& roots = VolumeRoots(), QObject* parent = nullptr);
    ~TMountWatcher() override;

    // False when the mount table cannot be opened (no /proc): nothing is noticed.
    bool IsWatching() const { return notifier_ != nullptr; }
    // The mount table as last read.
    const TVolumes& Volumes() const { return volumes_; }
    // The mounted volumes with an identity, as last read.
    const QList<VolumeIdentity>& Known() const { return known_; }

Q_SIGNALS:
    // The mount table changed, whatever changed in it.
    void MountsChanged();
    // Volumes that were mounted (or mounted at another place) and unmounted
    // since the last change; a volume moved shows in both lists.
    void VolumesChanged(const QList<VolumeIdentity>& appeared, const QList<VolumeIdentity>& gone);

private:
    void OnMountTableChanged();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    TVolumes volumes_;
    QList<VolumeIdentity> known_;
};

}  // namespace pellmora
