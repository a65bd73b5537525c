/*
 * Turns catalogue records into playlists. ReadPlayListEntries reads each record's title, first
 * file location and play time from the store. PlayListBytes writes them as PLS, M3U or a plain
 * list of files, optionally with addresses made relative to the playlist's own folder.
 * SavePlayList asks for a file name, builds the bytes and writes them to a temporary sibling that
 * is then committed over the target. Play times come from a "PlayTime=" line in the record's INFO
 * text, in milliseconds, and are written in seconds. Entries whose file address holds control
 * characters are dropped and named to the user after a successful save.
 */
#include "tools/PlayList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cctype>
#include <string_view>

#include "app/Prompter.h"
#include "catalogue/DataUnit.h"
#include "catalogue/DbEngine.h"
#include "catalogue/Store.h"
#include "ingest/adCRC.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"
#include "platform/Volumes.h"

namespace pellmora {

namespace {

// Line breaks, and the characters a player or terminal may take for one or act on.
bool IsControl(QChar c) {
    // C0 codes below 0x20 (tab included), DEL and the C1 range 0x7f–0x9f, and the Unicode line and
    // paragraph separators U+2028 and U+2029.
    return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f) ||
           c.unicode() == 0x2028 || c.unicode() == 0x2029;
}

bool HasControl(const QString& text) { return std::any_of(text.cbegin(), text.cend(), IsControl); }

// A title with a line break would end its entry early: each control character
// (a CR LF pair as one) becomes a blank.
QString OneLine(const QString& text) {
    // Returns the text without copying it when there is nothing to replace.
    if (!HasControl(text)) return text;
    QString s = text;
    // CR LF pairs are handled first so that "A\r\nB" becomes "A B" rather than "A  B".
    s.replace("\r\n", " ");
    for (QChar& c : s)
        if (IsControl(c)) c = ' ';
    return s;
}

// How a message names an entry: its record number and title.
QString NameOf(const TPlayListEntry& e) {
    // For example, record "12" with title "Song" gives "12 Song"; without a record number, only
    // the title is shown.
    return e.record.isEmpty() ? OneLine(e.title) : e.record + " " + OneLine(e.title);
}

// Milliseconds to whole seconds, e.g. 215400 gives 215; an unknown time stays -1, the usual PLS
// and M3U mark for an unknown length.
qint64 LengthOf(const TPlayListEntry& e) { return e.playTime < 0 ? -1 : e.playTime / 1000; }

QString OrEmptyMark(const QString& address) {
    // In PLS and M3U, an entry with no file still gets its address line, so the entry's lines stay
    // paired.
    return address.isEmpty() ? QStringLiteral("<empty>") : address;
}

}  // namespace

// The value of a "PlayTime" line, -1 when line is another one.
static qint64 PlayTimeOfLine(std::string_view line, bool& matched) {
    static constexpr std::string_view kKey = "playtime";
    matched = false;
    // The '=' must follow the key directly: "PLAYTIME=1500" matches, "PlayTime = 1500" does not,
    // and neither does a bare "playtime=" line.
    if (line.size() <= kKey.size() || line[kKey.size()] != '=') return -1;
    for (size_t i = 0; i < kKey.size(); ++i)
        if (char(std::tolower(static_cast<unsigned char>(line[i]))) != kKey[i]) return -1;
    // A matching key ends the search even when its value cannot be read, giving -1: the first
    // PlayTime line wins.
    matched = true;
    const QByteArray value =
        QByteArray(line.data() + kKey.size() + 1, qsizetype(line.size() - kKey.size() - 1))
            .trimmed();
    bool ok = false;
    // Integers are tried first; otherwise a non-negative decimal within qint64 range is truncated,
    // e.g. "1500.7" gives 1500; anything else gives -1.
    const qint64 ms = value.toLongLong(&ok);
    if (ok) return ms;
    const double d = value.toDouble(&ok);
    return ok && d >= 0 && d < 9.2e18 ? static_cast<qint64>(d) : -1;
}

// The "PlayTime" line of an INFO text read in place: a list of many records must not
// copy and split every text. The key is matched without regard to case, the first wins.
static qint64 PlayTimeOfUtf8(std::string_view info) {
    // Lines end in CR LF, LF or CR; each search runs over a whole line at once.
    while (!info.empty()) {
        // Splits on LF first, then on CR within each piece, so "a\r\nb" is read as "a", "" and
        // "b", and a lone CR also ends a line.
        const size_t lf = info.find('\n');
        std::string_view part = info.substr(0, lf);
        // Without a further LF, this piece is the last line and the loop ends.
        info = lf == std::string_view::npos ? std::string_view() : info.substr(lf + 1);
        for (;;) {
            const size_t cr = part.find('\r');
            bool matched = false;
            const qint64 ms = PlayTimeOfLine(part.substr(0, cr), matched);
            if (matched) return ms;
            if (cr == std::string_view::npos) break;
            part = part.substr(cr + 1);
        }
    }
    return -1;
}

qint64 PlayTimeOf(const QString& info) {
    // The UTF-8 copy is made once and stays alive while the view over it is read.
    const QByteArray bytes = info.toUtf8();
    return PlayTimeOfUtf8(std::string_view(bytes.constData(), size_t(bytes.size())));
}

namespace {

// PlayTimeOf and ReadEntries rely on this order: 0 is the number, 1 the title, 2–9 four pairs of a
// location flag and its address, and 10 the INFO text.
const QStringList kEntryColumns = {"N",        "NAME",        "ISON_HDD",      "HDD_FULLNAME",
                                   "ISON_CD",  "CD_FILENAME", "ISON_LOCALNET", "LOCALNET_URL",
                                   "ISON_FTP", "FTP_URL",     "INFO"};

// The entries of the filter's rows, by record number.
void ReadEntries(TCatalogueStore& store, const TRowFilter& filter, const QSet<qint64>& wanted,
                 int timeFormatStyle, QHash<qint64, TPlayListEntry>& found) {
    // Rows not asked for are skipped, because the filter may carry no numbers and walk the whole
    // catalogue; returning true keeps the walk going.
    store.ListRows(kEntryColumns, filter, [&](const TStoreRow& rows) {
        const qint64 n = rows.Int(0);
        if (!wanted.contains(n)) return true;
        TPlayListEntry e;
        e.record = QString::number(n);
        e.title = rows.Text(1);
        // The first location in the order disk, disc, network, FTP.
        for (int k = 0; k < 4; ++k) {
            if (rows.Int(2 + 2 * k) != 0) {
                e.fileName = rows.Text(3 + 2 * k);
                e.icon = k + 1;
                break;
            }
        }
        e.playTime = PlayTimeOfUtf8(rows.Utf8(10));
        // The duration text is made only when a play time was found.
        if (e.playTime >= 0) e.duration = FormatDuration(e.playTime / 1000, timeFormatStyle);
        found.insert(n, std::move(e));
        return true;
    });
}

}  // namespace

std::vector<TPlayListEntry> ReadPlayListEntries(TMainDataModule& dm, const QStringList& numbers,
                                                int timeFormatStyle) {
    // asked keeps the caller's order and repeats; numbers that cannot be read are kept as -1 and
    // are not looked up.
    std::vector<qint64> asked;
    asked.reserve(size_t(numbers.size()));
    QSet<qint64> wanted;
    for (const QString& n : numbers) {
        bool ok = false;
        const qint64 v = n.trimmed().toLongLong(&ok);
        asked.push_back(ok ? v : -1);
        if (ok) wanted.insert(v);
    }
    QHash<qint64, TPlayListEntry> found;
    found.reserve(wanted.size());
    TCatalogueStore& store = dm.Store();
    try {
        // Most of the catalogue: one walk over it beats a lookup for every record.
        const qint64 total = wanted.size() < 1000 ? -1 : store.Count();
        TRowFilter filter;
        if (total < 0 || wanted.size() * 4 < total)
            filter.numbers = QList<qint64>(wanted.cbegin(), wanted.cend());
        ReadEntries(store, filter, wanted, timeFormatStyle, found);
    } catch (const EDbError& e) {
        qCWarning(lcTools) << "reading records for a playlist failed:" << e.text();
    }
    std::vector<TPlayListEntry> out;
    out.reserve(asked.size());
    // Output follows the asked order: "5, 3, 5" gives entries 5, 3, 5, and numbers with no row are
    // dropped.
    for (qint64 n : asked) {
        const auto it = found.constFind(n);
        if (it != found.cend()) out.push_back(*it);
    }
    return out;
}

PlayListFormat PlayListFormatOf(const QString& fileName) {
    // The suffix is compared case-insensitively; any other suffix, or none, means a plain file
    // list.
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == "PLS") return PlayListFormat::Pls;
    if (ext == "M3U") return PlayListFormat::M3u;
    return PlayListFormat::Text;
}

QStringList PlayListFilters() {
    // This order matches kExt in PlayListFileName and the indexes SavePlayList passes.
    return {"PLS Playlist (*.pls)", "M3U Playlist (*.m3u)", "Simple File List (*.txt)"};
}

QString PlayListFileName(const QString& chosen, int filterIndex) {
    // A name that already has a suffix is kept as it is, and its format then follows that suffix,
    // not the chosen filter. A filter index of -1 adds no extension.
    if (!QFileInfo(chosen).suffix().isEmpty()) return chosen;
    static const char* const kExt[] = {".pls", ".m3u", ".txt"};
    return filterIndex >= 0 && filterIndex < 3 ? chosen + kExt[filterIndex] : chosen;
}

namespace {

// Addresses made relative to one folder: the folder's volume and components are
// worked out once for the whole list.
class RelativeAddresses {
public:
    RelativeAddresses(const QString& folder, bool relative, const TVolumes& volumes)
        : relative_(relative), volumes_(volumes) {
        // A folder on no known volume leaves hasMount_ false, and Of then returns every address
        // unchanged.
        const QString clean = QDir::cleanPath(folder);
        if (const MountEntry* f = volumes.VolumeOf(clean)) {
            mount_ = f->mountPoint;
            hasMount_ = true;
        }
        parts_ = clean.split('/', Qt::SkipEmptyParts);
    }

    QString Of(const QString& address) const {
        if (!relative_ || !hasMount_ || address.isEmpty() || !QDir::isAbsolutePath(address))
            return address;
        // An address on another volume stays absolute, as it would on another drive.
        if (!OnFolderVolume(address)) return address;
        // cleanPath is used only when the address needs it, sparing a copy for each ordinary
        // entry.
        const bool messy = address.contains("//") || address.contains("/./") ||
                           address.contains("/../") || address.endsWith("/.") ||
                           address.endsWith("/..");
        const QString clean = messy ? QDir::cleanPath(address) : address;
        // Starting after the leading '/', each folder component is matched in turn and must end at
        // a '/' or at the end of the address. With folder /media/d/lists and address
        // /media/d/music/a.mp3, two components match and the result is "../music/a.mp3".
        qsizetype pos = 1;
        qsizetype common = 0;
        while (common < parts_.size()) {
            const QString& p = parts_[common];
            const qsizetype after = pos + p.size();
            if (after > clean.size() || QStringView(clean).mid(pos, p.size()) != p ||
                (after < clean.size() && clean[after] != '/'))
                break;
            pos = after + 1;
            ++common;
        }
        QString out;
        out.reserve(clean.size() + 3 * (parts_.size() - common));
        for (qsizetype i = common; i < parts_.size(); ++i) out += QLatin1String("../");
        // The min keeps mid in range when every component matched up to the very end of the
        // address.
        out += QStringView(clean).mid(std::min(pos, clean.size()));
        return out;
    }

private:
    // Files of one folder share its volume: each folder is looked up once.
    bool OnFolderVolume(const QString& address) const {
        // The key is the address's folder with its trailing slash; an address on no known volume
        // counts as another volume and stays absolute.
        const QString dir = address.left(address.lastIndexOf('/') + 1);
        const auto known = sameVolume_.constFind(dir);
        if (known != sameVolume_.cend()) return *known;
        const MountEntry* a = volumes_.VolumeOf(address);
        const bool same = a && a->mountPoint == mount_;
        sameVolume_.insert(dir, same);
        return same;
    }

    // Mutable so that const Of can fill the cache.
    mutable QHash<QString, bool> sameVolume_;
    bool relative_;
    const TVolumes& volumes_;
    QString mount_;
    bool hasMount_ = false;
    QStringList parts_;
};

void AppendUtf8(QByteArray& out, const QString& text) { out += text.toUtf8(); }

}  // namespace

QString PlayListAddress(const QString& address, const QString& folder, bool relative,
                        const TVolumes& volumes) {
    // A new helper is built for each call; PlayListBytes shares one across the whole list instead.
    return RelativeAddresses(folder, relative, volumes).Of(address);
}

QByteArray PlayListBytes(const std::vector<TPlayListEntry>& entries, PlayListFormat format,
                         const QString& playListFile, bool relative, const TVolumes& volumes,
                         QStringList* leftOut) {
    const RelativeAddresses addresses(QFileInfo(playListFile).absolutePath(), relative, volumes);
    // No way to write a line break or the like into an address: such an entry is left out.
    const auto writable = [leftOut](const TPlayListEntry& e) {
        if (!HasControl(e.fileName)) return true;
        if (leftOut) leftOut->append(NameOf(e));
        return false;
    };
    QByteArray out;
    out.reserve(static_cast<qsizetype>(entries.size()) * 128 + 64);
    switch (format) {
        case PlayListFormat::Pls: {
            out += "[playlist]\r\n";
            // Only written entries are numbered, so File, Title and Length numbers stay
            // consecutive and NumberOfEntries equals the last one.
            int i = 0;
            for (const TPlayListEntry& e : entries) {
                if (!writable(e)) continue;
                const QByteArray n = QByteArray::number(++i);
                out += "File" + n + "=";
                AppendUtf8(out, OrEmptyMark(addresses.Of(e.fileName)));
                out += "\r\nTitle" + n + "=";
                AppendUtf8(out, OneLine(e.title));
                out += "\r\nLength" + n + "=" + QByteArray::number(LengthOf(e)) + "\r\n";
            }
            out += "NumberOfEntries=" + QByteArray::number(i) + "\r\nVersion=2\r\n";
            break;
        }
        case PlayListFormat::M3u:
            // Each entry is an EXTINF line with its length in seconds and its title, then its
            // address line.
            out += "#EXTM3U\r\n";
            for (const TPlayListEntry& e : entries) {
                if (!writable(e)) continue;
                out += "#EXTINF:" + QByteArray::number(LengthOf(e)) + ",";
                AppendUtf8(out, OneLine(e.title));
                out += "\r\n";
                AppendUtf8(out, OrEmptyMark(addresses.Of(e.fileName)));
                out += "\r\n";
            }
            break;
        case PlayListFormat::Text:
            for (const TPlayListEntry& e : entries) {
                // The plain list has only addresses, so entries without a file are left out
                // entirely.
                if (e.fileName.isEmpty() || !writable(e)) continue;
                AppendUtf8(out, addresses.Of(e.fileName));
                out += "\r\n";
            }
            break;
    }
    return out;
}

namespace {

void TellLeftOut(Prompter& prompter, const QStringList& leftOut) {
    // At most 20 names are listed; 25 gives the first 20 and "... and 5 more".
    constexpr qsizetype kShown = 20;
    QStringList lines = leftOut.mid(0, kShown);
    if (leftOut.size() > kShown) lines << QString("... and %1 more").arg(leftOut.size() - kShown);
    prompter.message(
        "These records were left out of the playlist: their file addresses hold "
        "control characters.\r\n" +
            lines.join("\r\n"),
        "Save playlist...", MsgIcon::Warning);
}

}  // namespace

bool SavePlayList(Prompter& prompter, const std::vector<TPlayListEntry>& entries, bool relative,
                  const TVolumes& volumes) {
    const QStringList filters = PlayListFilters();
    QString chosenFilter;
    FileDialogRequest r;
    r.mode = FileDialogRequest::SaveFile;
    r.caption = "Save playlist...";
    r.filter = filters.join(";;");
    r.selectedFilter = &chosenFilter;
    const QStringList chosen = prompter.askFiles(r);
    // An empty answer means the dialog was cancelled.
    if (chosen.isEmpty() || chosen.first().isEmpty()) return false;
    // A filter text not found in the list gives index -1, so no extension is added.
    const QString file = PlayListFileName(chosen.first(), int(filters.indexOf(chosenFilter)));
    if (QFileInfo::exists(file) &&
        prompter.message(file + " already exists.\r\nDo you want to replace it?",
                         "Save playlist...", MsgIcon::Warning, MsgButtons::YesNo) != Answer::Yes)
        return false;
    QStringList leftOut;
    const QByteArray bytes =
        PlayListBytes(entries, PlayListFormatOf(file), file, relative, volumes, &leftOut);
    // What a save killed half-way left here goes; one still being written stays.
    const QFileInfo target(file);
    sweepLeftovers(target.absolutePath(), target.fileName());
    // The bytes go to a temporary sibling that replaces the target only through commit, so a
    // failed write leaves any existing file untouched.
    TempSibling temp(file);
    QString error = temp.error();
    if (temp.ok()) {
        QFile out;
        // DontCloseHandle leaves the descriptor to temp, which still needs it for commit.
        if (out.open(temp.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle) &&
            out.write(bytes) == bytes.size() && out.flush()) {
            out.close();
            if (temp.commit(0644, false, &error)) {
                // Left-out records are reported only after the file has been saved.
                if (!leftOut.isEmpty()) TellLeftOut(prompter, leftOut);
                return true;
            }
        } else {
            error = out.errorString();
        }
    }
    // Every failure path ends here, with the error text taken from temp, the commit or the file.
    prompter.message(QString("Cannot create file \"%1\".\r\n%2").arg(file, error), "Error...",
                     MsgIcon::Error);
    return false;
}

// For example, 3 gives "PlayList [3 items]".
QString PlayListCaption(int count) { return "PlayList [" + QString::number(count) + " items]"; }

}  // namespace pellmora
