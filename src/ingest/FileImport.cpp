/*
 * Fills the row a catalogue table stands on from one media file path, and supplies the path
 * prompt's filters, start folder and mask suggestions. FTP addresses get only their name and
 * address. Other paths are classified by location and given the matching flag, address column and
 * file date. The file's facts are then written to FILESIZE, INFO and ADAPTIVE_CRC; they come from
 * an active import pipeline's read-ahead while that still holds, or are read now.
 */
#include "ingest/FileImport.h"

#include <QFileInfo>
#include <QPair>

#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "catalogue/DbEngine.h"
#include "ingest/MediaInfoDll6.h"
#include "ingest/MediaLocations.h"
#include "ingest/adCRC.h"
#include "platform/Logging.h"
#include "platform/Volumes.h"

namespace pellmora {

namespace {

// Semicolon-separated with no trailing separator, so ImportMaskSuggestions splits it into masks
// only; the whole string also serves as one chooser filter.
const char kVideoMasks[] =
    "*.mpg;*.mpeg;*.mpe;*.avi;*.wm;*.qt;*.mov;*.dat;*.vob;*.ifo;*.asx;*.asf;*.divx;*.ogm;*.xvid;"
    "*.bik;*.smk;*.rm;*.rmv;"
    // Today's containers, beside the historical list.
    "*.mp4;*.m4v;*.mkv;*.webm;*.ts;*.m2ts;*.mts;*.wmv;*.flv;*.3gp;*.ogv";

// The new line goes first: an ALTNAMES of "b.avi" given "a.avi" becomes "a.avi\r\nb.avi", and an
// empty column becomes "a.avi\r\n".
void prependLine(TDbTable& t, const char* column, const QString& line) {
    t.FieldByName(column).SetAsString(line + "\r\n" + t.FieldByName(column).AsString());
}

}  // namespace

// Only the last dot ends the name: "My_Film.part1.avi" gives "My Film.part1", "clip_01" gives
// "clip 01", and ".avi" gives an empty name.
QString DeriveRecordName(const QString& fileName) {
    QString name = fileName;
    const int dot = name.lastIndexOf('.');
    if (dot >= 0) name = name.left(dot);
    return name.replace('_', ' ');
}

TFileImporter::TFileImporter(const TIniConfig& config, Prompter& prompter, const TVolumes& volumes)
    : config_(config), prompter_(prompter), volumes_(volumes) {}

bool TFileImporter::ImportFileIntoRecord(TDbTable& t, const QString& path) {
    std::optional<TFileFacts> gathered;
    // With no active pipeline nothing was gathered ahead; otherwise the pipeline is told the
    // current CRC setting before this file's facts are taken from it.
    if (TImportPipeline* pipeline = TImportPipeline::Active()) {
        pipeline->SetWithCrc(config_.AutoCalcAdaptiveCrc);
        gathered = pipeline->Take(path);
    }
    return ImportFileIntoRecord(t, path, std::move(gathered));
}

bool TFileImporter::ImportFileIntoRecord(TDbTable& t, const QString& path,
                                         std::optional<TFileFacts> gathered) {
    // Field access throws EDbError, which ends the call with false; fields set before the failure
    // stay on the row, since it is neither posted nor cancelled here.
    try {
        // An FTP file is never opened: the record gets its name, alternate name and URL, and the
        // user is warned that no media info can be read.
        if (IsFtpAddress(path)) {
            const QString n = FtpFileName(path);
            prependLine(t, "ALTNAMES", n);
            t.FieldByName("NAME").SetAsString(DeriveRecordName(n));
            t.FieldByName("ISON_FTP").SetAsBoolean(true);
            t.FieldByName("FTP_URL").SetAsString(path);
            prompter_.message(
                "The file is on FTP drive,\rit is imposible to retrieve info about "
                "media file.",
                "Notification...", MsgIcon::Warning);
            return true;
        }
        const ImportPathClass where = ClassifyImportPath(path, volumes_);
        // A refused HTTP address is reported before any field is written; other refused paths
        // still get name, category and alternate name first.
        if (!where.accepted && path.startsWith("HTTP:", Qt::CaseInsensitive)) {
            prompter_.message(where.error, QString(), MsgIcon::Error);
            return true;
        }
        const QString fileName = FileNameOf(path);
        t.FieldByName("NAME").SetAsString(DeriveRecordName(fileName));
        t.FieldByName("CATEGORY").SetAsString(config_.ImportCategory);
        prependLine(t, "ALTNAMES", fileName);
        if (!where.accepted) {
            prompter_.message(where.error, QString(), MsgIcon::Error);
            return true;
        }
        // Any accepted kind other than hard disk or CD is stored as a local network file.
        const char* flag = where.kind == LocHdd  ? "ISON_HDD"
                           : where.kind == LocCd ? "ISON_CD"
                                                 : "ISON_LOCALNET";
        const char* address = where.kind == LocHdd  ? "HDD_FULLNAME"
                              : where.kind == LocCd ? "CD_FILENAME"
                                                    : "LOCALNET_URL";
        t.FieldByName(flag).SetAsBoolean(true);
        t.FieldByName(address).SetAsString(path);
        t.FieldByName("MOVIE_CREATE_DATE").SetAsDateTime(FileDateOf(path));
        // Any answer but Yes leaves the row with its location and date but no file facts.
        if (where.kind == LocLocalNet && config_.LocalNetInfoRetrieveQuestion) {
            const QString question = QString("This file is on local network\r") + "\"" + path +
                                     "\",\r" + "should I retrieve info about this file,\r" +
                                     "this can take some time (connection must be open!)?";
            if (prompter_.message(question, "Question...", MsgIcon::Question, MsgButtons::YesNo) !=
                Answer::Yes)
                return true;
        }
        return informationStep(t, path, gathered);
    } catch (const EDbError& e) {
        qCWarning(lcIngest) << "Cannot fill the record from" << path << ":" << e.text();
        return false;
    }
}

// Example: facts read with CRC while AutoCalcAdaptiveCrc has since been turned off are dropped,
// and the file is read again without CRC.
bool TFileImporter::informationStep(TDbTable& t, const QString& path,
                                    std::optional<TFileFacts>& facts) {
    // Facts gathered ahead are used only while the file is still the one they were
    // read from; otherwise it is read now, as it is, like an import without them.
    if (!facts || facts->withCrc != config_.AutoCalcAdaptiveCrc || !FactsStillHold(*facts))
        facts = GatherFileFacts(path, config_.AutoCalcAdaptiveCrc);
    return storeFacts(t, *facts);
}

bool TFileImporter::storeFacts(TDbTable& t, const TFileFacts& facts) {
    // A zero infoSize writes nothing and makes the import fail.
    if (!facts.infoSize) return false;
    t.FieldByName("FILESIZE").SetAsString(QString::number(facts.size));
    // FILESIZE is written even for a negative size, INFO and the CRC only for zero or more. Each
    // INFO line ends in CRLF: ["a","b"] gives "a\r\nb\r\n", no lines give empty text.
    if (facts.size >= 0) {
        t.FieldByName("INFO").SetAsString(
            facts.lines.isEmpty() ? QString() : facts.lines.join("\r\n") + "\r\n");
        if (facts.withCrc) t.FieldByName("ADAPTIVE_CRC").SetAsInteger(facts.crc);
    }
    return true;
}

QList<QPair<QString, QString>> ImportFileFilters(const TIniConfig& config) {
    // The configured default types come first, named with their own pattern list; then the fixed
    // video lists and all files.
    return {{"Default media (" + config.DefMediaTypes + ")", config.DefMediaTypes},
            {"All video files", kVideoMasks},
            {"AVI and MPEG", "*.mpg;*.mpeg;*.mpe;*.avi"},
            {"AVI files only", "*.avi"},
            {"All files (*.*)", "*.*"}};
}

QString SelectFileStartFolder(const QString& startFolder, const QString& programDir,
                              const TVolumes& volumes) {
    // An empty start folder, or one not on a fixed drive, falls back to the program folder.
    if (!startFolder.isEmpty() && volumes.DriveTypeOf(startFolder) == DRIVE_FIXED)
        return startFolder;
    return programDir;
}

QStringList ImportMaskSuggestions() {
    QStringList masks = {"*.*"};
    masks << QString(kVideoMasks).split(';');
    return masks;
}

}  // namespace pellmora
