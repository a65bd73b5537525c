/*
 * Builds a record's description from its store columns: a "General" section of tab-indented lines
 * ended by CR, then a "Location" section when any location flag is set. DescriptionText wraps
 * buildText, turns a database error into an error text and cuts the result to
 * kDescriptionMaxChars. offlineVolume is asked only for the hard-disk location, and only when
 * volumes are given.
 */
#include "browser/RecordDescription.h"

#include "catalogue/CatalogueVolumes.h"
#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"
#include "ingest/MediaInfoDll6.h"
#include "ingest/SizeText.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// The volume holding record n's file when the catalogue knows it and it is
// not mounted now; empty otherwise.
QString offlineVolume(TMainDataModule& dm, qint64 n, const TVolumes& volumes) {
    // A record whose volume the catalogue does not know gives an empty label.
    const auto on = cataloguevolumes::VolumeOfRecord(dm.MainADOConnection, n);
    if (!on) return QString();
    TVolumes now(volumes);
    // Refreshed before asking, so the answer reflects what is mounted now.
    now.Refresh();
    // A file found on a mounted path is not offline.
    if (!now.MountedPathOf(on->volume.key, on->relativePath).isEmpty()) return QString();
    return on->volume.ShownLabel();
}

QString buildText(TMainDataModule& dm, const QString& number, const QString& uncategorised,
                  const TVolumes* volumes) {
    bool numeric = false;
    const qint64 n = number.toLongLong(&numeric);
    const std::optional<TRecord> found =
        numeric ? dm.Store().Read(
                      n, {"PHANTOM", "NAME", "ORIGINAL_NAME", "FILESIZE", "INFO", "CATEGORY",
                          "GENRE_ID", "RATING", "TAGS", "ISON_HDD", "ISON_CD", "ISON_LOCALNET",
                          "ISON_FTP", "HDD_FULLNAME", "CD_FILENAME", "LOCALNET_URL", "FTP_URL"})
                : std::nullopt;
    // A non-numeric number and a missing record both give this text.
    if (!found) return "Errors\r\tRecord not found!";
    const TRecord& t = *found;
    auto text = [&](const char* column) { return t.Text(column); };

    QString s = t.Flag("PHANTOM") ? "General (PHANTOM)\r" : "General\r";
    s += "\tName: <" + text("NAME") + ">\r";
    const QString original = text("ORIGINAL_NAME");
    if (!original.isEmpty()) s += "\tTitle: <" + original + ">\r";
    bool ok = false;
    qint64 size = text("FILESIZE").toLongLong(&ok);
    // A non-numeric FILESIZE becomes -1 and its line is left out; "1048576" gives "(1048576 B)"
    // after the readable form.
    if (!ok) size = -1;
    if (size >= 0)
        s += "\tFile size: " + FormatSizeReadable(size) + " (" + QString::number(size) + " B)\r";
    const QString info = text("INFO");
    // These values are picked out of the INFO text by key; a missing key leaves its line out.
    const QString duration = InfoValueOf("PlayTime_String1", info);
    if (!duration.isEmpty()) s += "\tDuration: " + duration + "\r";
    const QString width = InfoValueOf("V0_Width", info);
    const QString height = InfoValueOf("V0_Height", info);
    // The size line needs both width and height.
    if (!width.isEmpty() && !height.isEmpty()) s += "\tVideo Size: " + width + "x" + height + "\r";
    const QString channels = InfoValueOf("A0_Channels", info);
    if (!channels.isEmpty()) s += "\tAudio chanels: " + channels + "\r";
    const QString category = text("CATEGORY");
    s += "\tCategory: " + (category.isEmpty() ? uncategorised : category) + "\r";
    if (const std::optional<QString> genre = dm.Store().GenreName(t.Value("GENRE_ID")))
        s += "\tGenre: <" + *genre + ">\r";
    s += "\tRating: (" + QString::number(t.Integer("RATING")) + ")\r";
    QString tags = text("TAGS");
    // A value holding only one line break counts as no tags.
    if (!tags.isEmpty() && tags != "\r\n") {
        // Older catalogues end the lines with LF alone.
        tags.replace("\r\n", ", ").replace('\n', ", ");
        // For example, "drama\r\ncomedy\r\n" becomes "drama, comedy, ", then "drama, comedy".
        if (tags.endsWith(", ")) tags.chop(2);
        s += "\tTags: <" + tags + ">\r";
    } else {
        s += "\tTags: None\r";
    }
    // Parallel tables: each flag's path is in the same slot of places, and slot 0 is the hard
    // disk.
    static const char* const flags[4] = {"ISON_HDD", "ISON_CD", "ISON_LOCALNET", "ISON_FTP"};
    static const char* const places[4] = {"HDD_FULLNAME", "CD_FILENAME", "LOCALNET_URL", "FTP_URL"};
    QString where;
    for (int i = 0; i < 4; ++i) {
        if (!t.Flag(flags[i])) continue;
        where += "\t" + text(places[i]) + "\r";
        if (i == 0 && volumes) {
            const QString away = offlineVolume(dm, n, *volumes);
            if (!away.isEmpty()) where += "\tOffline: " + away + "\r";
        }
    }
    // The Location header appears only when at least one flag is set.
    if (!where.isEmpty()) s += "Location\r" + where;
    return s;
}

}  // namespace

QString DescriptionText(TMainDataModule& dm, const QString& number, const QString& uncategorised,
                        const TVolumes* volumes) {
    QString s;
    try {
        s = buildText(dm, number, uncategorised, volumes);
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Description not read:" << e.text();
        s = "Errors\r\tCan't retrieve info!";
    }
    // The cut applies to the error text as well.
    return s.left(kDescriptionMaxChars);
}

}  // namespace pellmora
