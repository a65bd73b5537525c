#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "platform/Volumes.h"

namespace pellmora {

class TDbConnection;

// The volumes a file catalogue's records are on, in side tables keyed by the
// record number: MAIN_TABLE stays as it is, builds that do not know the tables
// read and write the catalogue as before, and HDD_FULLNAME keeps the file's
// last known absolute path.
namespace cataloguevolumes {

constexpr const char* kVolumesTable = "PELLMORA_VOLUMES";
constexpr const char* kRecordsTable = "PELLMORA_RECORD_VOLUMES";

// One volume as the catalogue last saw it.
struct TStoredVolume {
    QString key;  // VolumeIdentity::Key()
    QString uuid;
    QString label;     // as the file system names itself
    QString ownLabel;  // the catalogue's name for it, empty when not renamed
    QString fsType;
    qint64 size = -1;
    QString lastMountPoint;
    QDateTime lastSeen;
    qint64 records = 0;  // filled by Volumes() only

    // The name shown: the catalogue's own, else the file system's.
    QString ShownLabel() const { return ownLabel.isEmpty() ? label : ownLabel; }
};

// A record's file by volume.
struct TRecordVolume {
    TStoredVolume volume;
    QString relativePath;
};

// Creates the tables when missing and the file catalogue is writable; false
// when the catalogue has none (a server, read-only, or they could not be made).
bool Ensure(TDbConnection& conn);
// Records that record n's file is at.relativePath on at.volume, seen now;
// false (logged) when it could not be stored.
bool Remember(TDbConnection& conn, qint64 n, const VolumePath& at, const QDateTime& seen);
// Remembers the volume of the file at path for record n when the file is on a
// volume with an identity; false when it is not or it could not be stored.
bool RememberFile(TDbConnection& conn, const TVolumes& volumes, qint64 n, const QString& path);
// The volume of record n's file, if the catalogue knows it.
std::optional<TRecordVolume> VolumeOfRecord(TDbConnection& conn, qint64 n);
// Every volume the catalogue knows, with its record count, by label then key.
QList<TStoredVolume> Volumes(TDbConnection& conn);
// The volume key of every record the catalogue knows the volume of.
QHash<qint64, QString> RecordVolumeKeys(TDbConnection& conn);

// Names the volume with key for this catalogue; an empty label gives it back
// the file system's own. False (logged) when it could not be stored.
bool Rename(TDbConnection& conn, const QString& key, const QString& label);
// Forgets the volume with key; its records stay, on no known volume.
bool Forget(TDbConnection& conn, const QString& key);

// Notes where and when the mounted volumes the catalogue knows are seen now;
// the number of volumes noted.
int NoteMounted(TDbConnection& conn, const TVolumes& volumes, const QDateTime& seen);
// Points HDD_FULLNAME of the records on each mounted volume the catalogue knows
// at where the volume is mounted now, when that is another place: a disk
// plugged in at another mount point needs no rescan. One transaction (or the
// caller's); the number of records whose path changed.
int FollowMounted(TDbConnection& conn, const TVolumes& volumes);
// Remembers the volumes of up to limit records after record afterN whose
// volume is not known yet and whose file is reachable now, in record order.
// The last record looked at, or -1 when no record is left.
qint64 EnrichSome(TDbConnection& conn, const TVolumes& volumes, qint64 afterN, int limit);

// Gives the records of a catalogue opened before volumes were kept their
// volumes, a few at a time so that a window stays responsive between steps.
class TEnrichment {
public:
    // Works with a copy of volumes, read again at each start.
    TEnrichment(TDbConnection& conn, const TVolumes& volumes) : conn_(conn), volumes_(volumes) {}
    // Reads the mount table, notes the volumes mounted now, points the records
    // of those mounted elsewhere since at their new place and starts again from
    // the first record.
    void Start();
    // Looks at up to limit more records; false when none is left.
    bool Step(int limit);

private:
    TDbConnection& conn_;
    TVolumes volumes_;
    qint64 after_ = -1;
};

}  // namespace cataloguevolumes

}  // namespace pellmora
