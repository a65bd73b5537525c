/*
 * Finds media files under alias folders, decides which are new to the catalogue, and stores the
 * chosen ones in grouped transactions. A Walk reads each folder with readdir, matches the mask on
 * raw bytes where it can, follows links while guarding against loops and, when comparing, gives
 * each found file an early verdict from its upper-cased path. TKnownFiles holds the catalogue
 * snapshot as hashed byte keys, sorted alternate names and size/CRC fingerprints; TakeSnapshot
 * fills it before ScanEntry runs and ReleaseSnapshot hands it to the index. Imports run
 * BeginImport, then ImportEntry per entry, then EndImport, while learnNewRecords catches records
 * other sessions added since the snapshot.
 */
#include "ingest/FolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/Prompter.h"
#include "catalogue/ChangeLog.h"
#include "catalogue/DataUnit.h"
#include "ingest/ImportPipeline.h"
#include "ingest/KnownIndex.h"
#include "ingest/MediaLocations.h"
#include "ingest/adCRC.h"
#include "platform/Logging.h"
#include "platform/Volumes.h"

namespace pellmora {

namespace {

// A group is committed once it holds this many records or has been open this long, checked after
// each record that was stored.
constexpr int kGroupRecords = 100;
constexpr qint64 kGroupMillis = 250;
// Far deeper than any real library; ends walks through endless link chains.
constexpr int kMaxDepth = 256;

// Matching with one-star backtracking: '?' takes any one character, and '*' remembers where it
// stood; on a mismatch the star swallows one more name character. Example: "*.avi" on "a.b.avi"
// first lets the star take nothing, fails at 'a', then grows until ".avi" lines up with the last
// four characters. Letters are compared case-folded.
bool wildcard(const QChar* m, const QChar* mEnd, const QChar* n, const QChar* nEnd) {
    const QChar* starM = nullptr;
    const QChar* starN = nullptr;
    while (n != nEnd) {
        if (m != mEnd && (*m == '?' || (*m != '*' && m->toCaseFolded() == n->toCaseFolded()))) {
            ++m;
            ++n;
        } else if (m != mEnd && *m == '*') {
            starM = ++m;
            starN = n;
        } else if (starM) {
            m = starM;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m != mEnd && *m == '*') ++m;
    // Only mask stars may remain: trailing stars match an empty rest, so "clip*" matches "clip".
    return m == mEnd;
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The wildcard match over ASCII bytes, letter case ignored: names on the walk's hot
// path are never turned into text unless they match.
bool wildcardAscii(std::string_view m, std::string_view n) {
    // starM stays npos until a star is seen; after that it is the mask position after the star,
    // and starN is the name position the star currently covers.
    size_t mi = 0, ni = 0, starM = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
        if (mi < m.size() &&
            (m[mi] == '?' || (m[mi] != '*' && lowerAscii(m[mi]) == lowerAscii(n[ni])))) {
            ++mi;
            ++ni;
        } else if (mi < m.size() && m[mi] == '*') {
            starM = ++mi;
            starN = ni;
        } else if (starM != std::string_view::npos) {
            mi = starM;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m[mi] == '*') ++mi;
    return mi == m.size();
}

QString textOf(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void upperAscii(char* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 'a' + 'A');
}

// A path upper-cased as the catalogue side keeps it. Outside ASCII a letter's capital
// may differ in length (ß, SS): that takes the text way.
std::string upperKey(const QString& path) {
    std::string key;
    // One byte per UTF-16 unit holds while every unit is ASCII.
    key.resize(static_cast<size_t>(path.size()));
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // The first non-ASCII unit drops the byte copy and upper-cases the whole text instead;
        // "/films/a.avi" stays on the byte path and becomes "/FILMS/A.AVI".
        if (c >= 0x80) return path.toUpper().toUtf8().toStdString();
        key[static_cast<size_t>(i)] = static_cast<char>(c);
    }
    upperAscii(key.data(), key.size());
    return key;
}

// The file name of an upper-cased path, as FileNameOf finds it: after the last slash;
// of an FTP address without one, all after "FTP:".
std::string_view nameOf(std::string_view upper) {
    const size_t slash = upper.rfind('/');
    if (slash != std::string_view::npos) return upper.substr(slash + 1);
    // Example: "/M/B.AVI" gives "B.AVI", "FTP:CLIP.AVI" gives "CLIP.AVI", and a path with neither
    // stays whole.
    return upper.substr(0, 4) == "FTP:" ? upper.substr(4) : upper;
}

uint64_t hashOf(std::string_view s) { return TKnownFiles::HashOf(s); }

// The list must be sorted by the same ordering, as TKnownFiles::sort leaves altNames.
bool sortedContains(const QStringList& list, const QString& key) {
    return std::binary_search(list.cbegin(), list.cend(), key);
}

// A name that is not valid text, shown with its odd bytes as \xNN.
QString escapedName(const QByteArray& raw) {
    QString out;
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        out += b < 0x80 ? QString(QChar(b)) : QString("\\x%1").arg(b, 2, 16, QChar('0'));
    }
    return out;
}

// "major:minor" text, compared with the pseudo devices the volumes list as text.
QString deviceText(dev_t dev) { return QString("%1:%2").arg(major(dev)).arg(minor(dev)); }

}  // namespace

QStringList ImportSensCaptions() {
    return {"No check (import all found files)", "Check exact path and filename",
            "Check only filenames", "Check also alt filenames",
            "All above plus adaptive CRC verification"};
}

// Both whole-name masks are taken at once; through the matcher, "*.*" would need a dot and so miss
// "README".
bool MaskMatches(const QString& mask, const QString& name) {
    if (mask == "*" || mask == "*.*") return true;
    return wildcard(mask.constData(), mask.constData() + mask.size(), name.constData(),
                    name.constData() + name.size());
}

QString TWalkReport::StatusLine() const {
    // Each kind of problem adds one part with its count and first example, joined by "; "; with no
    // problems the line is empty. Example: two unreadable folders, first "/a", and one loop give
    // "2 folder(s) could not be read: /a; 1 folder link loop(s) skipped".
    QStringList parts;
    if (!unreadable.isEmpty())
        parts << QString("%1 folder(s) could not be read: %2")
                     .arg(unreadable.size())
                     .arg(unreadable.first());
    if (!skippedNames.isEmpty())
        parts << QString("%1 file name(s) skipped, not valid text: %2")
                     .arg(skippedNames.size())
                     .arg(skippedNames.first());
    if (loops > 0) parts << QString("%1 folder link loop(s) skipped").arg(loops);
    return parts.join("; ");
}

// One walk of one entry: readdir with the entry types the system gives, the
// mask matched before anything else is asked of a name.
struct TFolderScan::Walk {
    TFolderScan& scan;
    const TAliasInfo& entry;
    QStringList& out;
    // The mask as UTF-8 bytes, usable by wildcardAscii only when maskAscii holds.
    std::string maskBytes = entry.mask.toStdString();
    bool maskAll = entry.mask == "*" || entry.mask == "*.*";
    bool maskAscii = isAscii(maskBytes);
    QSet<QString> pseudoDevices{};
    // The device of the root folder, set at depth 0 and compared for entries that stay on their
    // volume.
    dev_t rootDev = 0;
    // Names read so far in this walk, given to progress.
    int entries = 0;
    // The chain from the root to the folder being walked; a folder met again on it is a link loop.
    QList<QPair<dev_t, ino_t>> ancestors{};
    // Every real folder is walked once, however many links lead to it.
    QSet<QPair<quint64, quint64>> visited{};
    // Set by ScanEntry: each found file's address and name are compared as the walk
    // meets them, from the bytes it has (1 known, 0 new, -1 left to the text way).
    std::vector<signed char>* verdicts = nullptr;
    // Buffer reused by verdictOf for every file key.
    std::string key{};

    void folder(const QString& path, int depth) {
        // The folder is opened first and fstat is asked of that descriptor, so the identity
        // checked is that of the folder that will be read.
        const QByteArray raw = QFile::encodeName(path);
        const int fd = ::open(raw.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            // A plain file walked as a folder yields nothing.
            if (errno != ENOTDIR) scan.report_.unreadable << path;
            return;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            ::close(fd);
            scan.report_.unreadable << path;
            return;
        }
        if (depth == 0) rootDev = st.st_dev;
        const QPair<dev_t, ino_t> id{st.st_dev, st.st_ino};
        // The loop test comes before the visited test: a link back to an ancestor counts as a
        // loop, while a second link to a folder walked elsewhere is skipped silently.
        if (ancestors.contains(id) || depth > kMaxDepth) {
            ++scan.report_.loops;
            ::close(fd);
            return;
        }
        const QPair<quint64, quint64> real{quint64(st.st_dev), quint64(st.st_ino)};
        if (visited.contains(real)) {
            ::close(fd);
            return;
        }
        visited.insert(real);
        // The root itself is walked even on a pseudo device; below it, pseudo devices are always
        // left out, and other volumes are left out when the entry stays on its volume.
        if (depth > 0 && ((entry.sameVolume && st.st_dev != rootDev) ||
                          pseudoDevices.contains(deviceText(st.st_dev)))) {
            ::close(fd);
            return;
        }
        // On success the DIR owns fd, and closedir below closes it; on failure fd is still this
        // function's to close.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            scan.report_.unreadable << path;
            return;
        }
        const QString base = path.endsWith('/') ? path : path + '/';
        // The upper-cased folder prefix, made once per folder and reused for each file's verdict.
        const std::string baseKey = verdicts ? upperKey(base) : std::string();
        // Verdicts of this folder's files, in the same order as files.
        std::vector<signed char> fileVerdicts;
        QStringList subfolders;
        QStringList files;
        while (!scan.stop_) {
            errno = 0;  // readdir tells an error from the end only through errno
            const dirent* de = ::readdir(dir);
            if (!de) {
                if (errno != 0) scan.report_.unreadable << path;
                break;
            }
            const char* n = de->d_name;
            // "." and ".." are skipped.
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            scan.progress(TScanProgress::Walking, path, ++entries);
            const std::string_view raw(n);
            // Plain ASCII names, nearly all of them, are their own text.
            const bool ascii = isAscii(raw);
            // Non-ASCII names are decoded with the file-name encoding. When encoding the text back
            // does not give the same bytes, a path built from it could not reach the file, so the
            // name goes to skippedNames instead.
            const QByteArray nameBytes = ascii ? QByteArray() : QByteArray(n);
            const QString name = ascii ? QString() : QFile::decodeName(nameBytes);
            const bool representable = ascii || QFile::encodeName(name) == nameBytes;
            const unsigned char type = de->d_type;
            // Hidden folders are not walked, as the user's platform never did.
            const bool walkable = entry.subfolders && n[0] != '.';
            bool isDir = type == DT_DIR;
            bool isFile = type == DT_REG;
            bool matches = false;
            // The mask is tried only on what may be a file; links and unknown types may turn out
            // to be files.
            if (isFile || type == DT_LNK || type == DT_UNKNOWN)
                matches = maskAll || (ascii && maskAscii ? wildcardAscii(maskBytes, raw)
                                                         : MaskMatches(entry.mask, textOf(raw)));
            // Links and unknown types are stat'ed only when they could be kept, as a matching file
            // or a walkable folder; a failing stat, such as on a dangling link, drops the name.
            if (type == DT_LNK || type == DT_UNKNOWN) {
                if (!matches && !walkable) continue;
                struct stat target {};
                // Follows links; special files are typed here and never opened.
                if (::fstatat(fd, n, &target, 0) != 0) continue;
                isDir = S_ISDIR(target.st_mode);
                isFile = S_ISREG(target.st_mode);
            }
            if ((isDir && walkable) || (isFile && matches)) {
                if (!representable)
                    scan.report_.skippedNames << base + escapedName(nameBytes);
                else if (isFile) {
                    // An ASCII name read as Latin-1 gives the same text as UTF-8 would.
                    files << base + (ascii ? QString::fromLatin1(raw) : name);
                    if (verdicts) fileVerdicts.push_back(verdictOf(baseKey, raw, ascii));
                } else
                    subfolders << (ascii ? QString::fromLatin1(raw) : name);
            }
        }
        // Pushed only after the listing is read and popped after the subfolders, so ancestors
        // always holds the current chain.
        ancestors << id;
        for (const QString& sub : subfolders) {
            if (scan.stop_) break;
            folder(base + sub, depth + 1);
        }
        ancestors.removeLast();
        ::closedir(dir);
        // A folder's own files follow those of its subfolders, and its verdicts are appended at
        // the same point, so verdicts stays index for index with out when both start empty, as
        // ScanEntry passes them.
        out << files;
        if (verdicts) verdicts->insert(verdicts->end(), fileVerdicts.begin(), fileVerdicts.end());
    }

    // Non-ASCII names are left to the text way (-1). An ASCII name is appended to the folder key
    // and upper-cased in place, so "/M/" plus "x.avi" is looked up as "/M/X.AVI"; a hit gives 1.
    signed char verdictOf(const std::string& baseKey, std::string_view name, bool ascii) {
        if (!ascii) return -1;
        key.assign(baseKey).append(name);
        upperAscii(key.data() + baseKey.size(), name.size());
        if (scan.known_.containsUpper(key, scan.sens_)) return 1;
        // Later levels need the name as text or the file itself.
        return scan.sens_ >= SensAltNames ? -1 : 0;
    }
};

TFolderScan::TFolderScan(TMainDataModule& dm, Prompter& prompter, const TVolumes& volumes)
    : dm_(dm),
      prompter_(prompter),
      volumes_(volumes),
      importLock_(dm.MainADOConnection),
      index_(std::make_unique<TKnownIndex>()) {}

// Commits any group still open when the scan object goes away.
TFolderScan::~TFolderScan() { EndImport(); }

// Without an OnProgress handler no report is built.
void TFolderScan::progress(TScanProgress::Phase phase, const QString& path, int done) {
    if (!OnProgress) return;
    TScanProgress p;
    p.phase = phase;
    p.path = path;
    p.done = done;
    OnProgress(p);
}

bool TFolderScan::ScanFolder(const TAliasInfo& entry, QStringList& out) {
    return walkFolder(entry, out, nullptr);
}

bool TFolderScan::walkFolder(const TAliasInfo& entry, QStringList& out,
                             std::vector<signed char>* verdicts) {
    // The report describes the latest walk only. An empty path walks nothing, and the result then
    // only tells whether the scan was stopped.
    report_.clear();
    if (entry.path.isEmpty()) return !stop_;
    Walk walk{*this, entry, out};
    // Verdicts are asked for only when the catalogue is compared at all.
    if (sens_ > SensNoCheck) walk.verdicts = verdicts;
    const QStringList pseudo = volumes_.PseudoDevices();
    walk.pseudoDevices = QSet<QString>(pseudo.cbegin(), pseudo.cend());
    walk.folder(entry.path, 0);
    if (!report_.unreadable.isEmpty() || !report_.skippedNames.isEmpty() || report_.loops > 0)
        qCWarning(lcIngest) << "Folder scan of" << entry.path << ":" << report_.StatusLine();
    return !stop_;
}

void TKnownFiles::addPath(const QString& path) { addPathBytes(path.toUtf8().toStdString()); }

// Every key points into the one pathBytes string by offset and size, upper-cased there, and the
// name key is the tail of the path key. Example: "/m/x.avi" appended at offset 10 is stored as
// "/M/X.AVI", with path key (10, 8) and name key (13, 5).
void TKnownFiles::addPathBytes(std::string_view utf8) {
    const size_t at = pathBytes.size();
    if (isAscii(utf8)) {
        pathBytes.append(utf8);
        upperAscii(pathBytes.data() + at, pathBytes.size() - at);
    } else {
        pathBytes.append(upperKey(textOf(utf8)));
    }
    const std::string_view upper(pathBytes.data() + at, pathBytes.size() - at);
    paths.keys.push_back({hashOf(upper), at, upper.size()});
    if (!keepNames) return;
    const std::string_view name = nameOf(upper);
    names.keys.push_back({hashOf(name), at + upper.size() - name.size(), name.size()});
}

// Alternate names are case-folded and empty lines dropped, matching how contains folds a file
// name.
void TKnownFiles::addAltNames(const QStringList& lines) {
    for (const QString& l : lines)
        if (!l.isEmpty()) altNames << l.toCaseFolded();
}

// Must run after the keys are added and before any lookup: it builds the slot tables and sorts
// altNames and fingerprints for binary search.
void TKnownFiles::sort() {
    FillSlots(paths);
    FillSlots(names);
    FillSlots(alts);
    std::sort(altNames.begin(), altNames.end());
    std::sort(fingerprints.begin(), fingerprints.end());
}

// Linear probing, so the table size must be a power of two for the mask. Each slot holds its key's
// index plus one in the low 32 bits, with zero meaning empty, and the top half of the hash in the
// high bits. A probe ends only at an empty slot or a full match, skipping keys marked kGone, so at
// least one slot must stay empty. With 8 slots, a hash whose low bits are 5 probes 5, 6, 7, 0 and
// on.
bool TKnownFiles::has(const TKeyTable& table, std::string_view key) const {
    if (table.slots.empty()) return false;
    const uint64_t hash = hashOf(key);
    const size_t mask = table.slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint64_t slot = table.slots[i];
        if (slot == 0) return false;
        const TKey& k = table.keys[(slot & 0xFFFFFFFFu) - 1];
        if (slot >> 32 == hash >> 32 && k.size != kGone && view(k) == key) return true;
    }
}

bool TKnownFiles::containsUpper(std::string_view key, int importSens) const {
    // Paths are checked from the first level on, bare names from SensFileName on.
    return importSens > SensNoCheck &&
           (has(paths, key) || (importSens >= SensFileName && has(names, nameOf(key))));
}

bool TKnownFiles::contains(const QString& path, int importSens) const {
    // The levels are cumulative: path and name first, then alternate names, then fingerprints.
    if (importSens <= SensNoCheck) return false;
    if (containsUpper(upperKey(path), importSens)) return true;
    if (importSens >= SensAltNames) {
        const QString alt = FileNameOf(path).toCaseFolded();
        // The index's hashed alternate names when the snapshot came from it, else the sorted list.
        if (indexed ? has(alts, alt.toUtf8().toStdString()) : sortedContains(altNames, alt))
            return true;
    }
    if (importSens >= SensAdaptiveCrc && !fingerprints.isEmpty()) {
        const QByteArray raw = QFile::encodeName(path);
        struct stat st {};
        // Only a non-empty regular file can match a fingerprint.
        if (::stat(raw.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
            return false;
        const qint64 size = st.st_size;
        // Compares sizes only, so this gives every fingerprint of the file's size. With (700,1),
        // (700,9) and (900,4), a 700-byte file is read once and its CRC compared with 1 and 9.
        const auto range = std::equal_range(
            fingerprints.cbegin(), fingerprints.cend(), QPair<qint64, qint32>{size, 0},
            [](const auto& a, const auto& b) { return a.first < b.first; });
        if (range.first == range.second) return false;
        // A file whose identity, size and time are as when it was last read keeps its CRC.
        const TSeenFile now{qint64(st.st_dev),
                            qint64(st.st_ino),
                            size,
                            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                            0,
                            0};
        const uint64_t key = hashOf(std::string_view(raw.constData(), size_t(raw.size())));
        // The cache is keyed by a hash of the path's bytes.
        quint32 crc = 0;
        const auto it = seen.find(key);
        if (it != seen.end() && it->second.dev == now.dev && it->second.ino == now.ino &&
            it->second.size == now.size && it->second.mtimeNs == now.mtimeNs) {
            crc = it->second.crc;
        } else {
            // One reading serves every fingerprint of that size.
            const TAdaptiveCrc fresh = ComputeAdaptiveCrc(path);
            if (fresh.size < 0) return false;
            crc = fresh.crc;
            // A result is cached only when the size read equals the size from stat, so a file that
            // changed while being read is not remembered.
            if (fresh.size == size) {
                TSeenFile s = now;
                s.crc = crc;
                seen[key] = s;
                seenChanged = true;
            }
        }
        for (auto p = range.first; p != range.second; ++p)
            if (static_cast<quint32>(p->second) == crc) return true;
    }
    return false;
}

// Drops the previous snapshot and what was learned since it, then reads the catalogue at the given
// level.
bool TFolderScan::TakeSnapshot(int importSens) {
    ReleaseSnapshot();
    added_.clear();
    ownNumbers_.clear();
    seenNumber_ = 0;
    sens_ = importSens;
    if (sens_ <= SensNoCheck) return true;
    try {
        // Read first: a record added meanwhile is then in both, never in neither.
        seenNumber_ =
            dm_.MainADOConnection.ScalarValue("SELECT max(N) FROM MAIN_TABLE").toLongLong();
        // A catalogue file's addresses and fingerprints come from the index kept
        // between scans, brought up to date; others are read whole each run.
        const bool indexed = index_->Load(dm_, known_);
        if (!indexed) {
            // Names are compared from level 2 on only.
            known_.keepNames = sens_ >= SensFileName;
            dm_.ListKnownFileBytes([this](std::string_view f) { known_.addPathBytes(f); });
            if (sens_ >= SensAdaptiveCrc) dm_.ListKnownFingerprints(known_.fingerprints);
        }
        if (!indexed && sens_ >= SensAltNames)
            dm_.ListKnownAltNames([this](const QStringList& lines) { known_.addAltNames(lines); });
        if (!indexed) known_.sort();
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcIngest) << "The catalogue could not be read for a scan:" << e.text();
        ReleaseSnapshot();
        sens_ = importSens;
        return false;
    }
}

// known_ goes to the index before it is emptied.
void TFolderScan::ReleaseSnapshot() {
    index_->Save(known_);
    known_.clear();
}

bool TFolderScan::IsKnown(const QString& path) const { return known_.contains(path, sens_); }

// Reads the records numbered above seenNumber_ in order and raises seenNumber_ past them, so each
// is read once; records this import stored are skipped through ownNumbers_.
bool TFolderScan::learnNewRecords() {
    if (sens_ <= SensNoCheck) return true;
    // Columns not needed at this level are selected as NULL so the indexes stay fixed: alternate
    // names at 9, CRC at 10, size at 11.
    const QString alt = sens_ >= SensAltNames ? "ALTNAMES" : "NULL";
    const QString prints = sens_ >= SensAdaptiveCrc ? "ADAPTIVE_CRC, FILESIZE" : "NULL, NULL";
    try {
        TDbCursor c(dm_.MainADOConnection,
                    "SELECT N, ISON_HDD, HDD_FULLNAME, ISON_CD, CD_FILENAME, ISON_LOCALNET, "
                    "LOCALNET_URL, ISON_FTP, FTP_URL, " +
                        alt + ", " + prints + " FROM MAIN_TABLE WHERE N > ? ORDER BY N",
                    {seenNumber_});
        bool any = false;
        while (c.Next()) {
            const qint64 n = c.Int(0);
            seenNumber_ = std::max(seenNumber_, n);
            if (ownNumbers_.contains(n)) continue;
            any = true;
            // Four flag and address pairs: k = 0 reads columns 1 and 2 (ISON_HDD, HDD_FULLNAME), k
            // = 2 columns 5 and 6 (ISON_LOCALNET, LOCALNET_URL).
            for (int k = 0; k < 4; ++k)
                if (c.Int(1 + 2 * k) != 0) added_.addPath(c.Text(2 + 2 * k));
            if (sens_ >= SensAltNames)
                added_.addAltNames(c.Text(9).split(QRegularExpression("\r\n|\n|\r")));
            bool crcOk = false;
            bool sizeOk = false;
            const qint64 crc = c.Value(10).toLongLong(&crcOk);
            const qint64 size = c.Value(11).toLongLong(&sizeOk);
            // A fingerprint needs both values readable, a CRC other than -1 and a positive size.
            if (sens_ >= SensAdaptiveCrc && crcOk && sizeOk && crc != -1 && size > 0)
                added_.fingerprints.append({size, static_cast<qint32>(crc)});
        }
        // added_ gathers across calls; its tables are rebuilt only when something new came.
        if (any) added_.sort();
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcIngest) << "The records added since the scan could not be read:" << e.text();
        failure_ = e.text();
        return false;
    }
}

bool TFolderScan::knownSinceSnapshot(const QString& path) const {
    return sens_ > SensNoCheck && added_.contains(path, sens_);
}

// Verdict 0 ticks a file and 1 leaves it unticked; -1, or no verdict, gets the full check. Once
// stopped, the remaining files are listed unchecked with their default tick, and only ticked files
// are counted.
int TFolderScan::ScanEntry(const TAliasInfo& entry, QList<TFoundFile>& files) {
    files.clear();
    QStringList paths;
    std::vector<signed char> verdicts;
    // A stopped walk is seen through stop_ below; what it found so far is compared.
    (void)walkFolder(entry, paths, &verdicts);
    files.reserve(paths.size());
    int fresh = 0;
    int done = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& p = paths[i];
        TFoundFile f;
        f.path = p;
        if (!stop_) {
            const signed char v = size_t(i) < verdicts.size() ? verdicts[size_t(i)] : -1;
            f.ticked = v == 0 || (v < 0 && !IsKnown(p));
            // Progress is shown only at the CRC level, where comparing may read each file.
            if (sens_ >= SensAdaptiveCrc) progress(TScanProgress::Comparing, p, ++done);
        }
        fresh += f.ticked;
        files << f;
    }
    return fresh;
}

int TFolderScan::RunScan(int importSens, const QList<TAliasInfo>& entries,
                         const TEntryHooks& hooks) {
    // -1 means nothing was scanned because the catalogue could not be read.
    if (!TakeSnapshot(importSens)) {
        prompter_.message(
            "The Database can't be read now, so the found files can't be compared with it.\r"
            "Nothing was scanned.",
            "Error...", MsgIcon::Error);
        return -1;
    }
    int fresh = 0;
    // Hooks run around each entry; stop_ ends the loop between entries, and the snapshot is
    // released either way.
    for (int i = 0; i < entries.size() && !stop_; ++i) {
        if (hooks.before) hooks.before(i);
        QList<TFoundFile> files;
        const int n = ScanEntry(entries[i], files);
        fresh += n;
        if (hooks.after) hooks.after(i, files, n);
    }
    ReleaseSnapshot();
    return fresh;
}

bool TFolderScan::LockImports() {
    // A lock already held is released first. Acquire keeps polling while the callback returns
    // true, so stopping the scan ends the wait, and a stop shows no message.
    UnlockImports();
    int polls = 0;
    if (importLock_.Acquire([this, &polls] {
            progress(TScanProgress::Waiting, QString(), ++polls);
            return !stop_;
        })) {
        locking_ = true;
        return true;
    }
    if (!stop_)
        prompter_.message(QString("The catalogue server cannot be used for an import now:\r%1")
                              .arg(importLock_.Failure()),
                          "Error...", MsgIcon::Error);
    return false;
}

void TFolderScan::UnlockImports() {
    locking_ = false;
    importLock_.Release();
}

// Any group left open is committed first and grouping restored, then the refusal and failure of an
// earlier run are cleared; failing to clear the last-import marks only warns.
void TFolderScan::BeginImport() {
    EndImport();
    refused_ = false;
    failure_.clear();
    if (!dm_.ClearLastImported())
        qCWarning(lcIngest) << "The last-import marks could not all be cleared";
}

bool TFolderScan::openGroup() {
    // BEGIN IMMEDIATE takes the write lock at once rather than at the first write.
    TDbConnection& c = dm_.MainADOConnection;
    try {
        // The write lock first: the check for files added by others and the
        // records of this group then see and make one state.
        c.Execute("BEGIN IMMEDIATE");
    } catch (const EDbError& e) {
        // A catalogue that stays busy fails the run.
        if (e.code() == kDbBusy) {
            qCWarning(lcIngest) << "The catalogue stayed locked for an import group:" << e.text();
            failure_ = e.text();
            return false;
        }
        // A server that is gone is no open transaction: the run fails.
        if (c.IsServer() && !changelog::InTransaction(c)) {
            qCWarning(lcIngest) << "An import group could not begin:" << e.text();
            failure_ = e.text();
            return false;
        }
        // Another transaction is open: each record commits by itself.
        qCWarning(lcIngest) << "Imports are not grouped:" << e.text();
        grouping_ = false;
        return true;
    }
    groupOpen_ = true;
    groupCount_ = 0;
    groupAge_.start();
    // A reconnected session no longer holds the import lock: another import may run.
    if (locking_ && !importLock_.Held()) {
        failure_ = "The connection to the catalogue server was lost during the import.";
        qCWarning(lcIngest) << failure_;
        groupOpen_ = false;
        c.Rollback();
        return false;
    }
    // Records others added since the snapshot are learned inside the transaction; when that fails,
    // the group is rolled back.
    if (learnNewRecords()) return true;
    groupOpen_ = false;
    c.Rollback();
    return false;
}

// Grouped, each record gets a savepoint, so a record that AddRecord declines is undone alone and
// the group goes on; stored records stay pending until CommitPending. Known means another session
// added the path since the snapshot.
TFolderScan::AddResult TFolderScan::addGrouped(TFoundFile& file) {
    TDbConnection& c = dm_.MainADOConnection;
    if (grouping_ && !groupOpen_ && !openGroup()) return AddResult::Failed;
    if (!groupOpen_) {
        // Not grouped: each record commits by itself, as soon as it is added.
        if (locking_ && !importLock_.Held()) return AddResult::Failed;
        if (!learnNewRecords()) return AddResult::Failed;
        if (knownSinceSnapshot(file.path)) return AddResult::Known;
        if (!dm_.AddRecord(file.path, true)) return AddResult::Failed;
        try {
            // The number keeps learnNewRecords from taking this import's own record for someone
            // else's.
            ownNumbers_.insert(dm_.MainTable.FieldByName("N").AsLargeInt());
        } catch (const EDbError& e) {
            qCWarning(lcIngest) << "The number of an imported record could not be read:"
                                << e.text();
        }
        file.ticked = false;
        file.imported = true;
        ++entryStored_;
        return AddResult::Added;
    }
    if (knownSinceSnapshot(file.path)) return AddResult::Known;
    bool ok = false;
    try {
        c.Execute("SAVEPOINT import_record");
        ok = dm_.AddRecord(file.path, true);
        if (ok) {
            const qint64 n = dm_.MainTable.FieldByName("N").AsLargeInt();
            ownNumbers_.insert(n);
            pendingNumbers_ << n;
            // Pointers into the caller's list, which must not change until CommitPending;
            // ImportEntry commits before it returns.
            pendingFiles_ << &file;
            file.ticked = false;
            file.imported = true;
        } else {
            c.Execute("ROLLBACK TO import_record");
        }
        c.Execute("RELEASE import_record");
    } catch (const EDbError& e) {
        qCWarning(lcIngest) << "An imported record could not be stored:" << e.text();
        failure_ = e.text();
        ok = false;
    }
    // Counted even when the record failed, so failures also bring the commit nearer.
    ++groupCount_;
    if (ok && (groupCount_ >= kGroupRecords || groupAge_.elapsed() >= kGroupMillis) &&
        !CommitPending())
        return AddResult::Added;  // the refusal ends the run at the next file
    return ok ? AddResult::Added : AddResult::Failed;
}

// With no group open, only an earlier refusal is reported.
bool TFolderScan::CommitPending() {
    if (!groupOpen_) return !refused_;
    groupOpen_ = false;
    TDbConnection& c = dm_.MainADOConnection;
    for (int attempt = 0;; ++attempt) {
        try {
            // A lost connection reconnects at the next statement, where COMMIT finds no
            // transaction and succeeds: the group went with the session.
            if (locking_ && !importLock_.Held())
                throw EDbError(
                    "The connection to the catalogue server was lost during the import.");
            c.Commit();
            break;
        } catch (const EDbError& e) {
            // A reader keeps the catalogue: wait for it once more before giving up.
            if (e.code() == kDbBusy && attempt == 0) {
                qCWarning(lcIngest) << "An import group waits for the catalogue:" << e.text();
                continue;
            }
            qCWarning(lcIngest) << "An import group could not be committed:" << e.text();
            failure_ = e.text();
            c.Rollback();
            // A refused group undoes its marks: its files are ticked again and not imported, and
            // their numbers leave ownNumbers_.
            for (TFoundFile* f : std::as_const(pendingFiles_)) {
                f->ticked = true;
                f->imported = false;
            }
            for (qint64 n : std::as_const(pendingNumbers_)) ownNumbers_.remove(n);
            pendingFiles_.clear();
            pendingNumbers_.clear();
            refused_ = true;
            return false;
        }
    }
    // Stored counts rise only once the group is committed.
    entryStored_ += static_cast<int>(pendingFiles_.size());
    pendingFiles_.clear();
    pendingNumbers_.clear();
    return !refused_;
}

void TFolderScan::EndImport() {
    // A refusal is kept in refused_ and told by ImportRefused().
    (void)CommitPending();
    // The next import tries grouping again even when this one fell back to single records.
    grouping_ = true;
}

int TFolderScan::ImportEntry(QList<TFoundFile>& files) {
    entryStored_ = 0;
    // A refusal left from earlier fails this entry at once.
    bool failed = refused_;
    // The next files are read on other cores while this one is stored. Only files on
    // local disks: a network file is read only after the user agreed to it.
    TImportPipeline pipeline(true);
    const TImportPipeline::TScope active(pipeline);
    qsizetype queued = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        TFoundFile& f = files[i];
        if (stop_ || refused_) break;
        // queued runs up to Ahead() places past i: with Ahead() = 3, files 0 to 3 are handed over
        // before file 0 is stored. Only ticked, not yet imported hard-disk files are read ahead.
        for (; queued < files.size() && queued <= i + pipeline.Ahead(); ++queued) {
            const TFoundFile& next = files[queued];
            if (!next.ticked || next.imported) continue;
            const ImportPathClass where = ClassifyImportPath(next.path, volumes_);
            if (where.accepted && where.kind == LocHdd) pipeline.Add(next.path);
        }
        if (!f.ticked || f.imported) continue;
        // The count shown is stored plus pending records.
        progress(TScanProgress::Importing, f.path,
                 entryStored_ + static_cast<int>(pendingFiles_.size()));
        if (stop_ || refused_) break;
        const AddResult r = addGrouped(f);
        if (r == AddResult::Failed) {
            failed = true;
            break;
        }
        // A file that others added meanwhile is unticked and not counted.
        if (r == AddResult::Known) f.ticked = false;
    }
    // The last group is committed before returning, which also clears the pending pointers into
    // files.
    if (!CommitPending() || refused_) failed = true;
    if (failed) {
        prompter_.message(QString("Operation failed.\rImported only %1 items.\rProcess stopped.")
                              .arg(entryStored_),
                          QString(), MsgIcon::Error);
        return -1;
    }
    return entryStored_;
}

}  // namespace pellmora
