/*
 * Keeps a catalogue file's known paths, names, alternative names, fingerprints and seen-file CRCs
 * in a file beside it, as a raw image of TKnownFiles' tables, so that a scan need not read every
 * record each time. Load reads the index when its header matches this layout and the catalogue
 * file's identity, then brings it up to date from the change log: keys of changed and removed
 * records are marked gone and changed records read again, or everything is rebuilt when the log
 * stands behind the index, when changes are too many or when too many keys are gone. Save writes
 * the image whole when something changed.
 */
#include "ingest/KnownIndex.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cstring>

#include "catalogue/ChangeLog.h"
#include "catalogue/DataUnit.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

constexpr char kMagic[8] = {'P', 'M', 'S', 'C', 'A', 'N', 'I', 'X'};
constexpr quint32 kVersion = 2;
// Past this many changed records a fresh read is as quick.
constexpr int kMostChanges = 5000;

// The header gives the count of each array that follows, in the order Save writes them, plus the
// change-log position and the catalogue file's device and inode.
struct Header {
    char magic[8];
    quint32 version;
    quint32 keySize;  // the index is this build's memory image: another layout reads none
    qint64 position;
    quint64 dev;
    quint64 ino;
    quint64 bytes;
    quint64 keys;
    quint64 pathSlots;
    quint64 nameSlots;
    quint64 alts;
    quint64 altSlots;
    quint64 prints;
    quint64 seen;
    quint64 gone;
};

template <typename T>
void put(QByteArray& out, const std::vector<T>& v) {
    out.append(reinterpret_cast<const char*>(v.data()),
               static_cast<qsizetype>(v.size()) * qsizetype(sizeof(T)));
}

// Reads count items straight into v; false when the file holds fewer.
template <typename V>
bool take(QFile& f, qint64& left, V& v, quint64 count) {
    using T = typename V::value_type;
    // The count is checked against the bytes left before it is multiplied, so a damaged header can
    // neither overflow count * sizeof(T) nor make resize ask for a huge vector; with 100 bytes
    // left and 24-byte items at most 4 are taken.
    if (count > quint64(left) / sizeof(T)) return false;
    const qint64 bytes = qint64(count * sizeof(T));
    v.resize(count);
    if (f.read(reinterpret_cast<char*>(v.data()), bytes) != bytes) return false;
    left -= bytes;
    return true;
}

// The index keeps the catalogue file's identity, so an index left by a replaced or copied
// catalogue is not used.
bool fileId(const QString& path, quint64& dev, quint64& ino) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    dev = st.st_dev;
    ino = st.st_ino;
    return true;
}

// The seen map laid out as plain pairs so that it can be written and read as one array.
struct SeenEntry {
    uint64_t hash;
    TKnownFiles::TSeenFile file;
};

}  // namespace

// Linear probing from the hash's low bits; the slot count is a power of two, so masking stands in
// for a modulo. With 16 slots and a hash ending in 0x23 the probe starts at slot 3 and moves to 4
// while 3 is taken.
void TKnownFiles::PutSlot(TKeyTable& table, size_t k) {
    const size_t size = table.slots.size();
    const uint64_t hash = table.keys[k].hash;
    size_t i = hash & (size - 1);
    while (table.slots[i] != 0) i = (i + 1) & (size - 1);
    // The hash's high 32 bits share the slot with key index + 1, the + 1 keeping 0 for a free
    // slot.
    table.slots[i] = (hash >> 32) << 32 | (k + 1);
}

// The smallest power of two from 16 up holding twice the keys keeps the table at most half full,
// so a probe always meets a free slot: 20 keys give 16, then 32, then 64.
void TKnownFiles::FillSlots(TKeyTable& table) {
    size_t size = 16;
    while (size < 2 * table.keys.size()) size *= 2;
    table.slots.assign(size, 0);
    for (size_t k = 0; k < table.keys.size(); ++k) PutSlot(table, k);
}

// Each path also adds a name key, so paths, names and keyRecords grow in step and share indices;
// when the path table passes half full both tables are refilled, otherwise only the new keys get
// slots.
void TKnownFiles::addRecordPath(qint64 n, std::string_view utf8) {
    keepNames = true;
    addPathBytes(utf8);
    keyRecords.push_back(n);
    if (2 * paths.keys.size() > paths.slots.size()) {
        FillSlots(paths);
        FillSlots(names);
        return;
    }
    PutSlot(paths, paths.keys.size() - 1);
    PutSlot(names, names.keys.size() - 1);
}

void TKnownFiles::addRecordAltNames(qint64 n, const QString& text) {
    // Any line break splits the text; each non-empty line is case-folded and appended to the
    // shared byte buffer, keyed like the paths.
    static const QRegularExpression breaks("\r\n|\n|\r");
    for (const QString& line : text.split(breaks)) {
        if (line.isEmpty()) continue;
        const QByteArray folded = line.toCaseFolded().toUtf8();
        const size_t at = pathBytes.size();
        pathBytes.append(folded.constData(), size_t(folded.size()));
        alts.keys.push_back(
            {HashOf({pathBytes.data() + at, size_t(folded.size())}), at, size_t(folded.size())});
        altRecords.push_back(n);
        if (2 * alts.keys.size() > alts.slots.size())
            FillSlots(alts);
        else
            PutSlot(alts, alts.keys.size() - 1);
    }
}

// Keys are marked gone rather than erased so that the key indices held in slots stay valid;
// goneKeys feeds Load's choice to rebuild.
void TKnownFiles::removeRecords(const QSet<qint64>& records) {
    if (records.isEmpty()) return;
    for (size_t k = 0; k < keyRecords.size(); ++k) {
        if (paths.keys[k].size == kGone || !records.contains(keyRecords[k])) continue;
        paths.keys[k].size = kGone;
        names.keys[k].size = kGone;
        ++goneKeys;
    }
    for (size_t k = 0; k < altRecords.size(); ++k) {
        if (alts.keys[k].size == kGone || !records.contains(altRecords[k])) continue;
        alts.keys[k].size = kGone;
        ++goneKeys;
    }
}

// No index (an empty name) for a server catalogue, a source that is empty, starts with ':' or is
// not a file, or a password-protected catalogue.
QString TKnownIndex::FileOf(TMainDataModule& dm) {
    TDbConnection& c = dm.MainADOConnection;
    if (c.IsServer()) return QString();
    const QString source = c.Property(TDbConnection::kDataSource);
    if (source.isEmpty() || source.startsWith(':') || !QFileInfo(source).isFile()) return QString();
    if (!c.Property(TDbConnection::kPassword).isEmpty()) {
        // A password set since the last scan: its addresses no longer lie about in clear.
        QFile::remove(source + ".scan-index");
        return QString();
    }
    return source + ".scan-index";
}

bool TKnownIndex::read(TKnownFiles& known) {
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly)) return false;
    Header h;
    qint64 left = f.size() - qint64(sizeof h);
    // left below 0 means the file is shorter than the header; afterwards left counts the bytes
    // still unread and must end at exactly 0.
    if (left < 0 || f.read(reinterpret_cast<char*>(&h), sizeof h) != qint64(sizeof h)) return false;
    if (std::memcmp(h.magic, kMagic, 8) != 0 || h.version != kVersion ||
        h.keySize != sizeof(TKnownFiles::TKey) || h.dev != dev_ || h.ino != ino_)
        return false;
    std::string& bytes = known.pathBytes;
    std::vector<SeenEntry> seen;
    if (!take(f, left, bytes, h.bytes) || !take(f, left, known.paths.keys, h.keys) ||
        !take(f, left, known.names.keys, h.keys) || !take(f, left, known.keyRecords, h.keys) ||
        !take(f, left, known.paths.slots, h.pathSlots) ||
        !take(f, left, known.names.slots, h.nameSlots) || !take(f, left, known.alts.keys, h.alts) ||
        !take(f, left, known.altRecords, h.alts) || !take(f, left, known.alts.slots, h.altSlots) ||
        !take(f, left, prints_, h.prints) || !take(f, left, seen, h.seen) || left != 0)
        return false;
    // Every slot and key must point inside the tables: a damaged file reads as none.
    const auto sane = [&](const TKnownFiles::TKeyTable& t) {
        // PutSlot's masking and probing need a power-of-two slot count at least twice the keys;
        // slot key indices may reach the key count because of the + 1, and a key's end is checked
        // as size > bytes.size() - at so that at + size cannot overflow.
        if (t.slots.empty() || (t.slots.size() & (t.slots.size() - 1)) != 0 ||
            t.slots.size() < 2 * t.keys.size())
            return false;
        for (const uint64_t s : t.slots)
            if ((s & 0xFFFFFFFFu) > t.keys.size()) return false;
        for (const TKnownFiles::TKey& k : t.keys)
            if (k.size != TKnownFiles::kGone &&
                (k.at > bytes.size() || k.size > bytes.size() - k.at))
                return false;
        return true;
    };
    if (!sane(known.paths) || !sane(known.names) || !sane(known.alts)) return false;
    known.goneKeys = h.gone;
    known.keepNames = true;
    for (const SeenEntry& e : seen) known.seen.emplace(e.hash, e.file);
    position_ = h.position;
    return true;
}

void TKnownIndex::Save(const TKnownFiles& known) {
    // Tables left half-made by a failed read are never written.
    if (file_.isEmpty() || !loaded_ || !known.indexed || (!dirty_ && !known.seenChanged)) return;
    Header h{};
    std::memcpy(h.magic, kMagic, 8);
    h.version = kVersion;
    h.keySize = sizeof(TKnownFiles::TKey);
    h.position = position_;
    h.dev = dev_;
    h.ino = ino_;
    h.bytes = known.pathBytes.size();
    h.keys = known.paths.keys.size();
    h.pathSlots = known.paths.slots.size();
    h.nameSlots = known.names.slots.size();
    h.alts = known.alts.keys.size();
    h.altSlots = known.alts.slots.size();
    h.prints = prints_.size();
    h.seen = known.seen.size();
    h.gone = known.goneKeys;
    std::vector<SeenEntry> seen;
    seen.reserve(known.seen.size());
    // The map's order is not kept; read puts the entries back into a map.
    for (const auto& [hash, file] : known.seen) seen.push_back({hash, file});
    QByteArray out(reinterpret_cast<const char*>(&h), sizeof h);
    out.append(known.pathBytes.data(), qsizetype(known.pathBytes.size()));
    put(out, known.paths.keys);
    put(out, known.names.keys);
    put(out, known.keyRecords);
    put(out, known.paths.slots);
    put(out, known.names.slots);
    put(out, known.alts.keys);
    put(out, known.altRecords);
    put(out, known.alts.slots);
    put(out, prints_);
    put(out, seen);
    // Written whole or not at all: a reader never sees half an index.
    QSaveFile f(file_);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        qCWarning(lcIngest) << "The scan index could not be written:" << file_ << f.errorString();
    else
        QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner);
    dirty_ = false;
}

// Alternative names and fingerprints of the records `where` selects (all when empty), as the
// catalogue lists its fingerprints: a known CRC and a size above 0.
void TKnownIndex::readPrints(TDbConnection& c, TKnownFiles& known, const QString& where) {
    // Alternative names are added for every row; a CRC that cannot be read skips only the
    // fingerprint, and a null or unreadable size gives -1, so that row has no fingerprint either.
    TDbQuery q(c, "SELECT N, ADAPTIVE_CRC, FILESIZE, ALTNAMES FROM MAIN_TABLE" + where);
    for (q.Open(); !q.Eof(); q.Next()) {
        known.addRecordAltNames(q.Fields(0).AsLargeInt(), q.Fields(3).AsString());
        qint64 size = -1;
        int crc = -1;
        try {
            crc = q.Fields(1).AsInteger();
        } catch (const EDbError&) {
            continue;
        }
        try {
            size = q.Fields(2).IsNull() ? -1 : q.Fields(2).AsLargeInt();
        } catch (const EDbError&) {
            size = -1;
        }
        if (crc != -1 && size > 0) prints_.push_back({size, q.Fields(0).AsLargeInt(), crc, 0});
    }
}

void TKnownIndex::addRows(TMainDataModule& dm, TKnownFiles& known, const QList<qint64>& records) {
    TDbConnection& c = dm.MainADOConnection;
    const QString rows = dm.MainRowsTable();
    // At most 500 record numbers go into each IN list.
    for (qsizetype from = 0; from < records.size(); from += 500) {
        const QList<qint64> part = records.mid(from, 500);
        QStringList numbers;
        for (const qint64 n : part) numbers << QString::number(n);
        const QString in = " WHERE N IN (" + numbers.join(',') + ")";
        TDbCursor paths(c,
                        "SELECT N, ISON_HDD, HDD_FULLNAME, ISON_CD, CD_FILENAME, ISON_LOCALNET, "
                        "LOCALNET_URL, ISON_FTP, FTP_URL FROM " +
                            rows + in);
        while (paths.Next())
            for (int k = 1; k < 9; k += 2)
                if (paths.Int(k) == 1) known.addRecordPath(paths.Int(0), paths.Utf8(k + 1));
        readPrints(c, known, in);
    }
}

void TKnownIndex::rebuild(TMainDataModule& dm, TKnownFiles& known) {
    TDbConnection& c = dm.MainADOConnection;
    // The seen CRCs survive the clear, so unchanged files are not read again after a rebuild.
    auto seen = std::move(known.seen);
    known.clear();
    known.seen = std::move(seen);
    prints_.clear();
    // The position first: a record written meanwhile is read now and again next time.
    position_ = changelog::Position(c);
    known.keepNames = true;
    TDbCursor paths(c,
                    "SELECT N, ISON_HDD, HDD_FULLNAME, ISON_CD, CD_FILENAME, ISON_LOCALNET, "
                    "LOCALNET_URL, ISON_FTP, FTP_URL FROM " +
                        dm.MainRowsTable());
    while (paths.Next())
        for (int k = 1; k < 9; k += 2)
            if (paths.Int(k) == 1) {
                // Paths go in unsorted here and sort() builds the tables once, instead of adding
                // slots per path as addRecordPath does.
                known.addPathBytes(paths.Utf8(k + 1));
                known.keyRecords.push_back(paths.Int(0));
            }
    known.sort();
    readPrints(c, known, QString());
    dirty_ = true;
}

bool TKnownIndex::Load(TMainDataModule& dm, TKnownFiles& known) {
    // loaded_ becomes true only at the end, so Save writes nothing after a Load that returned
    // early.
    loaded_ = false;
    file_ = FileOf(dm);
    dirty_ = false;
    prints_.clear();
    if (file_.isEmpty() ||
        !fileId(dm.MainADOConnection.Property(TDbConnection::kDataSource), dev_, ino_)) {
        file_.clear();
        return false;
    }
    TDbConnection& c = dm.MainADOConnection;
    // Without a log nothing tells what changed: read all each time, keep nothing. A
    // catalogue only the command line has opened gets its log here.
    if (!changelog::Present(c) && !changelog::Ensure(c)) {
        file_.clear();
        return false;
    }
    known.clear();
    // A log position behind the stored one means the log no longer covers the index, which is then
    // read afresh.
    if (!read(known) || changelog::Position(c) < position_) {
        rebuild(dm, known);
    } else {
        TChangeFeed feed;
        feed.ResumeAt(position_);
        const TCatalogueChanges changes = feed.Read(c);
        if (changes.Everything || changes.Changed.size() + changes.Removed.size() > kMostChanges) {
            rebuild(dm, known);
        } else if (!changes.Empty() || changes.Position != position_) {
            QSet<qint64> gone(changes.Changed.cbegin(), changes.Changed.cend());
            for (const qint64 n : changes.Removed) gone.insert(n);
            known.removeRecords(gone);
            prints_.erase(std::remove_if(prints_.begin(), prints_.end(),
                                         [&gone](const TPrint& p) { return gone.contains(p.n); }),
                          prints_.end());
            position_ = changes.Position;
            addRows(dm, known, changes.Changed);
            dirty_ = true;
            // Mostly gone keys make every look-up longer: start afresh.
            if (known.goneKeys > known.paths.keys.size() / 4) rebuild(dm, known);
        }
    }
    // Fingerprints are sorted by size, as TKnownFiles keeps them.
    std::sort(prints_.begin(), prints_.end(),
              [](const TPrint& a, const TPrint& b) { return a.size < b.size; });
    known.fingerprints.clear();
    known.fingerprints.reserve(qsizetype(prints_.size()));
    for (const TPrint& p : prints_) known.fingerprints.append({p.size, p.crc});
    known.indexed = true;
    loaded_ = true;
    return true;
}

}  // namespace pellmora
