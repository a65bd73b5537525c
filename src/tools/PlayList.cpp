#include "tools/PlayList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "app/Prompter.h"
#include "catalogue/DataUnit.h"
#include "catalogue/DbEngine.h"
#include "ingest/MediaInfoDll6.h"
#include "ingest/adCRC.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"
#include "platform/Volumes.h"

namespace pellmora {

namespace {

// A title with a line break would end its entry early: the break becomes a blank.
QString OneLine(const QString& text) {
    QString s = text;
    s.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');
    return s;
}

qint64 LengthOf(const TPlayListEntry& e) { return e.playTime < 0 ? -1 : e.playTime / 1000; }

QString OrEmptyMark(const QString& address) {
    return address.isEmpty() ? QStringLiteral("<empty>") : address;
}

}  // namespace

qint64 PlayTimeOf(const QString& info) {
    const QString text = InfoValueOf("PlayTime", info).trimmed();
    bool ok = false;
    const qint64 ms = text.toLongLong(&ok);
    if (ok) return ms;
    const double d = text.toDouble(&ok);
    return ok && d >= 0 && d < 9.2e18 ? static_cast<qint64>(d) : -1;
}

std::vector<TPlayListEntry> ReadPlayListEntries(TMainDataModule& dm, const QStringList& numbers,
                                                int timeFormatStyle) {
    std::vector<TPlayListEntry> out;
    out.reserve(static_cast<size_t>(numbers.size()));
    // Chunks stay below the engine's limit of bound values.
    constexpr qsizetype kChunk = 500;
    for (qsizetype from = 0; from < numbers.size(); from += kChunk) {
        const QStringList part = numbers.mid(from, kChunk);
        QVariantList params;
        for (const QString& n : part) {
            bool ok = false;
            const qint64 v = n.trimmed().toLongLong(&ok);
            if (ok) params << v;
        }
        if (params.isEmpty()) continue;
        QHash<qint64, TPlayListEntry> found;
        try {
            TDbCursor rows(dm.MainADOConnection,
                           "SELECT N, NAME, ISON_HDD, HDD_FULLNAME, ISON_CD, CD_FILENAME, "
                           "ISON_LOCALNET, LOCALNET_URL, ISON_FTP, FTP_URL, INFO FROM MAIN_TABLE "
                           "WHERE N IN (" +
                               QStringList(params.size(), "?").join(',') + ")",
                           params);
            while (rows.Next()) {
                TPlayListEntry e;
                e.title = rows.Text(1);
                // The first location in the order disk, disc, network, FTP.
                for (int k = 0; k < 4; ++k) {
                    if (rows.Int(2 + 2 * k) != 0) {
                        e.fileName = rows.Text(3 + 2 * k);
                        e.icon = k + 1;
                        break;
                    }
                }
                e.playTime = PlayTimeOf(rows.Text(10));
                if (e.playTime >= 0)
                    e.duration = FormatDuration(e.playTime / 1000, timeFormatStyle);
                found.insert(rows.Int(0), e);
            }
        } catch (const EDbError& e) {
            qCWarning(lcTools) << "reading records for a playlist failed:" << e.text();
            continue;
        }
        for (const QString& n : part) {
            bool ok = false;
            const auto it = found.constFind(n.trimmed().toLongLong(&ok));
            if (ok && it != found.cend()) out.push_back(*it);
        }
    }
    return out;
}

PlayListFormat PlayListFormatOf(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == "PLS") return PlayListFormat::Pls;
    if (ext == "M3U") return PlayListFormat::M3u;
    return PlayListFormat::Text;
}

QStringList PlayListFilters() {
    return {"PLS Playlist (*.pls)", "M3U Playlist (*.m3u)", "Simple File List (*.txt)"};
}

QString PlayListFileName(const QString& chosen, int filterIndex) {
    if (!QFileInfo(chosen).suffix().isEmpty()) return chosen;
    static const char* const kExt[] = {".pls", ".m3u", ".txt"};
    return filterIndex >= 0 && filterIndex < 3 ? chosen + kExt[filterIndex] : chosen;
}

QString PlayListAddress(const QString& address, const QString& folder, bool relative,
                        const TVolumes& volumes) {
    if (!relative || address.isEmpty() || !QDir::isAbsolutePath(address)) return address;
    // An address on another volume stays absolute, as it would on another drive.
    const MountEntry* a = volumes.VolumeOf(address);
    const MountEntry* f = volumes.VolumeOf(folder);
    if (!a || !f || a->mountPoint != f->mountPoint) return address;
    return QDir(folder).relativeFilePath(address);
}

QByteArray PlayListBytes(const std::vector<TPlayListEntry>& entries, PlayListFormat format,
                         const QString& playListFile, bool relative, const TVolumes& volumes) {
    const QString folder = QFileInfo(playListFile).absolutePath();
    QByteArray out;
    out.reserve(static_cast<qsizetype>(entries.size()) * 96 + 64);
    const auto line = [&out](const QString& text) {
        out += text.toUtf8();
        out += "\r\n";
    };
    const auto addressOf = [&](const TPlayListEntry& e) {
        return PlayListAddress(e.fileName, folder, relative, volumes);
    };
    switch (format) {
        case PlayListFormat::Pls: {
            line("[playlist]");
            int i = 0;
            for (const TPlayListEntry& e : entries) {
                const QString n = QString::number(++i);
                line("File" + n + "=" + OrEmptyMark(addressOf(e)));
                line("Title" + n + "=" + OneLine(e.title));
                line("Length" + n + "=" + QString::number(LengthOf(e)));
            }
            line("NumberOfEntries=" + QString::number(i));
            line("Version=2");
            break;
        }
        case PlayListFormat::M3u:
            line("#EXTM3U");
            for (const TPlayListEntry& e : entries) {
                line("#EXTINF:" + QString::number(LengthOf(e)) + "," + OneLine(e.title));
                line(OrEmptyMark(addressOf(e)));
            }
            break;
        case PlayListFormat::Text:
            for (const TPlayListEntry& e : entries)
                if (!e.fileName.isEmpty()) line(addressOf(e));
            break;
    }
    return out;
}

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
    if (chosen.isEmpty() || chosen.first().isEmpty()) return false;
    const QString file = PlayListFileName(chosen.first(), int(filters.indexOf(chosenFilter)));
    if (QFileInfo::exists(file) &&
        prompter.message(file + " already exists.\r\nDo you want to replace it?",
                         "Save playlist...", MsgIcon::Warning, MsgButtons::YesNo) != Answer::Yes)
        return false;
    const QByteArray bytes =
        PlayListBytes(entries, PlayListFormatOf(file), file, relative, volumes);
    TempSibling temp(file);
    QString error = temp.error();
    if (temp.ok()) {
        QFile out;
        if (out.open(temp.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle) &&
            out.write(bytes) == bytes.size() && out.flush()) {
            out.close();
            if (temp.commit(0644, false, &error)) return true;
        } else {
            error = out.errorString();
        }
    }
    prompter.message(QString("Cannot create file \"%1\".\r\n%2").arg(file, error), "Error...",
                     MsgIcon::Error);
    return false;
}

QString PlayListCaption(int count) { return "PlayList [" + QString::number(count) + " items]"; }

}  // namespace pellmora
