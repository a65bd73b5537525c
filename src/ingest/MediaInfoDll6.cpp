/*
 * Uses the media-information library's C interface to turn a file into the INFO text the catalogue
 * stores, and to read single values back out of that text. ReadMediaInfo opens the file through
 * MediaFile and writes a version line. It then writes one key=value line per general key, and one
 * prefixed line per key for each video and audio stream. When a legacy key from the key lists
 * answers empty, MediaFile::value asks again under the name currentName maps it to. InfoValueOf
 * parses stored text, and the report functions show the library's full report through a temporary
 * file.
 */
#include "ingest/MediaInfoDll6.h"

#include <MediaInfoDLL/MediaInfoDLL_Static.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QRegularExpression>
#include <cstddef>

#include "app/Prompter.h"
#include "catalogue/DbEngine.h"
#include "ingest/adCRC.h"

namespace pellmora {

namespace {

// The returned string lives until the end of the full expression, so its c_str() is only valid
// within that same call, which is how the constructor and get use it.
std::wstring wide(const QString& s) { return s.toStdWString(); }

// A null pointer from the library yields an empty string, so callers only need to test isEmpty.
QString copied(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }

// Names the current library answers to where an old name now answers empty.
QString currentName(int kind, const QString& legacy) {
    // Built once, on the first call. Kind 0 looks up the general table and every other kind looks
    // up the stream table, so video and audio share one set of renames. A key that is not in the
    // table gives an empty name.
    static const QHash<QString, QString> general = {
        {"OveralBitRate", "OverallBitRate"},
        {"OveralBitRate_String", "OverallBitRate_String"},
        {"Format_Info", "Format/Info"},
        {"Format_Url", "Format/Url"},
        {"Format_Extensions", "Format/Extensions"},
        {"PlayTime", "Duration"},
        {"PlayTime_String1", "Duration/String1"},
        {"PlayTime_String2", "Duration/String2"},
        {"PlayTime_String3", "Duration/String3"},
        {"App_Writing", "Encoded_Application"},
        {"App_Muxing", "Encoded_Library"},
        {"Comments", "Comment"},
        {"ChaptersCount", "MenuCount"},
        {"RecordingDate", "Recorded_Date"},
        {"RecordingLocation", "Recorded_Location"},
    };
    static const QHash<QString, QString> stream = {
        {"Codec", "Format"},
        {"Codec_String", "CodecID"},
        {"Codec_Info", "CodecID/Info"},
        {"Codec_Url", "CodecID/Url"},
        {"Encoder", "Encoded_Library"},
        {"Encoder_Settings", "Encoded_Library_Settings"},
        {"Resolution", "BitDepth"},
        {"Bits/(Pixel*Frame)", "Bits-(Pixel*Frame)"},
        {"Channels", "Channel(s)"},
        {"Channels_String", "Channel(s)_String"},
        {"Video0_Delay", "Video_Delay"},
        {"PlayTime", "Duration"},
        {"PlayTime_String1", "Duration/String1"},
        {"PlayTime_String2", "Duration/String2"},
        {"PlayTime_String3", "Duration/String3"},
        {"Language_String", "Language/String"},
        {"Language_Info", "Language/Info"},
    };
    return (kind == 0 ? general : stream).value(legacy);
}

// One open file of the library; closed and freed on every path.
class MediaFile {
public:
    // If MediaInfo_New returns null, nothing is opened and every query below answers empty or
    // zero; ReadMediaInfo then fails to parse FileSize and returns nothing.
    explicit MediaFile(const QString& path) : handle_(MediaInfo_New()) {
        if (handle_) MediaInfo_Open(handle_, wide(path).c_str());
    }
    // Close comes before Delete on the same handle. The deleted copy operations keep a second
    // object from freeing the handle again.
    ~MediaFile() {
        if (handle_) {
            MediaInfo_Close(handle_);
            MediaInfo_Delete(handle_);
        }
    }
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    // The code pairs kind 0 with the general keys, 1 with video and 2 with audio. Every answer is
    // text, so numbers such as FileSize are parsed by the caller.
    QString get(int kind, int number, const QString& parameter) const {
        if (!handle_) return QString();
        return copied(MediaInfo_Get(handle_, static_cast<MediaInfo_stream_C>(kind),
                                    static_cast<size_t>(number), wide(parameter).c_str(),
                                    MediaInfo_Info_Text, MediaInfo_Info_Name));
    }
    // The key's value, asking the current name when the old one answers empty.
    QString value(int kind, int number, const QString& key) const {
        // "Stream" is asked for as "StreamKind"; every other key is first asked for as written.
        const QString v = get(kind, number, key == "Stream" ? QString("StreamKind") : key);
        if (!v.isEmpty()) return v;
        // Example: the video key PlayTime that answers empty is asked again as Duration. A key
        // with no current name, or one whose first answer is not empty, costs a single query.
        const QString now = currentName(kind, key);
        return now.isEmpty() ? v : get(kind, number, now);
    }
    int count(int kind) const {
        if (!handle_) return 0;
        // Stream number -1 asks for the count of streams of the kind. A missing handle gives 0, so
        // the stream loops in ReadMediaInfo do not run.
        return static_cast<int>(MediaInfo_Count_Get(handle_, static_cast<MediaInfo_stream_C>(kind),
                                                    static_cast<size_t>(-1)));
    }
    QString inform() const { return handle_ ? copied(MediaInfo_Inform(handle_, 2)) : QString(); }

private:
    void* handle_;
};

// Keeps the part between " - v" and the next " - ", so "Name - vN - More" gives "N". Without " -
// v" the whole text is kept; without a later " - " everything after the "v" is kept.
QString versionLine() {
    QString v = copied(MediaInfo_Option(nullptr, L"Info_Version", L""));
    const int at = v.indexOf(" - v");
    if (at >= 0) {
        v = v.mid(at + 4);
        const int end = v.indexOf(" - ");
        if (end >= 0) v = v.left(end);
    }
    return v;
}

}  // namespace

// The order here is the order of the general lines in the INFO text. Several entries are legacy
// names that MediaFile::value retries under currentName's mapping.
const QStringList& GeneralInfoKeys() {
    static const QStringList keys = {"VideoCount",
                                     "AudioCount",
                                     "TextCount",
                                     "ChaptersCount",
                                     "ImageCount",
                                     "CompleteName",
                                     "FileName",
                                     "FileExtension",
                                     "FileSize",
                                     "FileSize_String",
                                     "FileSize_String2",
                                     "FileSize_String3",
                                     "FileSize_String4",
                                     "Format",
                                     "Format_String",
                                     "Format_More",
                                     "Format_Info",
                                     "Format_Url",
                                     "Format_Extensions",
                                     "OveralBitRate",
                                     "OveralBitRate_String",
                                     "PlayTime",
                                     "PlayTime_String1",
                                     "PlayTime_String2",
                                     "PlayTime_String3",
                                     "Title",
                                     "Title_More",
                                     "Author",
                                     "App_Writing",
                                     "App_Muxing",
                                     "Performer",
                                     "Album",
                                     "Track",
                                     "Track_Count",
                                     "Set",
                                     "Set_Count",
                                     "Date",
                                     "RecordingDate",
                                     "Copyright",
                                     "RecordingLocation",
                                     "Url",
                                     "Comments",
                                     "Type",
                                     "Cover",
                                     "Video_Codec_List",
                                     "Video_Language_List",
                                     "Audio_Codec_List",
                                     "Audio_Language_List",
                                     "Text_Codec_List",
                                     "Text_Language_List",
                                     "Chapters_Codec_List",
                                     "Chapters_Language_List",
                                     "Image_Codec_List",
                                     "Image_Language_List",
                                     "Other"};
    return keys;
}

// Each key is written once per video stream, with the prefix "V<n>_".
const QStringList& VideoInfoKeys() {
    static const QStringList keys = {"ID",
                                     "Stream",
                                     "Codec",
                                     "Codec_String",
                                     "Codec_Info",
                                     "Codec_Url",
                                     "BitRate",
                                     "BitRate_String",
                                     "BitRate_Mode",
                                     "Encoder",
                                     "Encoder_Settings",
                                     "Width",
                                     "Height",
                                     "AspectRatio",
                                     "AspectRatio_String",
                                     "FrameRate",
                                     "FrameCount",
                                     "Resolution",
                                     "Bits/(Pixel*Frame)",
                                     "Delay",
                                     "PlayTime",
                                     "PlayTime_String1",
                                     "PlayTime_String2",
                                     "PlayTime_String3",
                                     "Language",
                                     "Language_String",
                                     "Language_Info"};
    return keys;
}

// Each key is written once per audio stream, with the prefix "A<n>_".
const QStringList& AudioInfoKeys() {
    static const QStringList keys = {"ID",
                                     "Stream",
                                     "Codec",
                                     "Codec_String",
                                     "Codec_Info",
                                     "Codec_Url",
                                     "BitRate",
                                     "BitRate_String",
                                     "BitRate_Mode",
                                     "Encoder",
                                     "Encoder_Settings",
                                     "Channels",
                                     "Channels_String",
                                     "ChannelMode",
                                     "SamplingRate",
                                     "SamplingRate_String",
                                     "Resolution",
                                     "Delay",
                                     "Video0_Delay",
                                     "PlayTime",
                                     "PlayTime_String1",
                                     "PlayTime_String2",
                                     "PlayTime_String3",
                                     "Language",
                                     "Language_String",
                                     "Language_Info"};
    return keys;
}

std::optional<qint64> ReadMediaInfo(const QString& path, QStringList& lines) {
    // An empty path returns -1, which means the lines are kept as they were; lines is not touched.
    if (path.isEmpty()) return -1;
    // Only regular files go to the library: a FIFO or a device could block it.
    const QFileInfo fi(path);
    if (!fi.isFile()) return std::nullopt;
    {
        // A file that cannot be opened for reading gives no result before the library ever sees
        // it. The scope closes the probe before MediaFile opens the file.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) return std::nullopt;
    }
    const MediaFile mi(path);
    bool ok = false;
    // FileSize is the only value whose parse failure ends the read with nothing. This includes a
    // null handle, whose answer is empty.
    const qint64 size = mi.get(0, 0, "FileSize").toLongLong(&ok);
    if (!ok) return std::nullopt;
    // A size of -1 returns the same way as an empty path, leaving lines unchanged.
    if (size == -1) return -1;

    // The text is built in a local list and assigned only at the end, so lines changes only when
    // the whole read succeeds.
    QStringList fresh;
    fresh << "Version=" + versionLine();
    for (const QString& key : GeneralInfoKeys()) fresh << key + "=" + mi.value(0, 0, key);
    const int videos = mi.count(1);
    // Stream numbers start at 0. Two video streams write all V0_ lines and then all V1_ lines,
    // each with the full key set, empty values included.
    for (int n = 0; n < videos; ++n)
        for (const QString& key : VideoInfoKeys())
            fresh << QString("V%1_").arg(n) + key + "=" + mi.value(1, n, key);
    const int audios = mi.count(2);
    for (int n = 0; n < audios; ++n)
        for (const QString& key : AudioInfoKeys())
            fresh << QString("A%1_").arg(n) + key + "=" + mi.value(2, n, key);
    lines = fresh;
    return size;
}

QString InfoValueOf(const QString& key, const QString& info) {
    // Splits on CRLF, a lone CR or a lone LF, so text stored with any line-end style parses the
    // same way.
    static const QRegularExpression breaks("\r\n|\r|\n");
    for (const QString& line : info.split(breaks)) {
        // Only the first '=' splits a line, so a value may itself contain '='. For example,
        // "V0_Codec=a=b" asked for "v0_codec" gives "a=b". Lines without '=' are skipped, and a
        // missing key gives an empty string.
        const int eq = line.indexOf('=');
        if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

QString InfoValue(TDbTable& table, const QString& key) {
    return InfoValueOf(key, table.FieldByName("INFO").AsString());
}

QPair<QString, QString> ReadLibraryTexts() {
    // Unlike versionLine, this returns the version text whole.
    return {copied(MediaInfo_Option(nullptr, L"Info_Version", L"")),
            copied(MediaInfo_Option(nullptr, L"Info_Codecs", L""))};
}

QString MediaReportText(const QString& path) {
    // A missing or non-regular path gives an empty report without creating a library handle.
    if (!QFileInfo(path).isFile()) return QString();
    const MediaFile mi(path);
    return mi.inform();
}

void ShowMediaReport(Prompter& prompter, const QString& path) {
    // A missing file returns before any temporary file is made.
    if (!QFileInfo(path).isFile()) return;
    const QString report = MediaReportText(path);
    const QString temp = NewTempFileName("exp");
    // Without a temporary name, nothing is shown.
    if (temp.isEmpty()) return;
    {
        QFile f(temp);
        // The report is written as UTF-8 with a trailing CRLF. If the file cannot be opened it
        // stays empty, but it is still shown.
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write((report + "\r\n").toUtf8());
    }
    // The second argument carries the window size, centring and font together as one feature
    // string.
    prompter.showHtmlFile(temp,
                          "dialogWidth:440 px;dialogHeight:340 px;center:yes;help:no;unadorned:no;"
                          "FONT-FAMILY: Verdana,  Arial, Helvetica, sans-serif; FONT-SIZE: 10px");
    // The window is modal, so the permission reset and the removal run only after the user closes
    // it.
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(temp);
}

}  // namespace pellmora
