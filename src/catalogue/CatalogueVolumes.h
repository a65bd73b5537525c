#pragma once

#include <QDateTime>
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
    QString label;
    QString fsType;
    qint64 size = -1;
    QString lastMountPoint;
    QDateTime lastSeen;
    qint64 records = 0;  // filled by Volumes() only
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

}  // namespace cataloguevolumes

}  // namespace pellmora
