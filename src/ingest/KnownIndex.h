#pragma once

#include <sys/types.h>

#include <QString>
#include <vector>

#include "ingest/FolderScan.h"

namespace pellmora {

class TMainDataModule;

// The catalogue's addresses and fingerprints as the folder scan compares with them,
// kept between scans in a file beside a catalogue file and brought up to date from
// the catalogue's change log: a rescan reads only the records changed since.
class TKnownIndex {
public:
    // Where the index of the open catalogue lives; empty when none is kept: a server
    // catalogue, or one with a password, whose addresses must not lie about in clear.
    static QString FileOf(TMainDataModule& dm);
    // Fills known's path and name tables, ready for look-ups, and its fingerprints
    // (sorted by size). False when no index is kept: the caller reads the catalogue.
    // Throws EDbError when the catalogue cannot be read.
    bool Load(TMainDataModule& dm, TKnownFiles& known);
    // Writes the index when it changed, the CRCs of walked files included.
    void Save(const TKnownFiles& known);

    struct TPrint {
        qint64 size;
        qint64 n;
        qint32 crc;
        qint32 pad;
    };

private:
    bool read(TKnownFiles& known);
    void rebuild(TMainDataModule& dm, TKnownFiles& known);
    void readPrints(TDbConnection& c, TKnownFiles& known, const QString& where);
    void addRows(TMainDataModule& dm, TKnownFiles& known, const QList<qint64>& records);

    QString file_;
    qint64 position_ = 0;
    quint64 dev_ = 0;
    quint64 ino_ = 0;
    bool dirty_ = false;
    bool loaded_ = false;         // the last Load ran to its end
    std::vector<TPrint> prints_;  // sorted by size
};

}  // namespace pellmora
