/*
 * Writes catalogue records as an HTML table page: one row per record, with its name and a few
 * media values taken from the record's INFO text. ListInfoValuesOf scans INFO's key=value lines
 * once, ListVideoText and ListAudioText join the values into cell texts, and ListRecordLine turns
 * one record into a table row. BuildListDocument walks the store in stored order, either filtering
 * by a key set or skipping phantom records, and reports progress through a callback that can stop
 * it. BuildListFile first makes the charset usable, then encodes the lines into the file's bytes.
 */
#include "reports/HtmlListExport.h"

#include <array>
#include <cstring>

#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"
#include "reports/HtmlUtils.h"

namespace pellmora {

namespace {

struct InfoKey {
    std::string_view name;
};
// The keys follow the field order of TListInfoValues, because ListInfoValuesOf maps index k to the
// k-th field; reordering one means reordering the other.
constexpr std::array<InfoKey, 10> kKeys = {{{"PlayTime_String1"},
                                            {"Video_Codec_List"},
                                            {"V0_Width"},
                                            {"V0_Height"},
                                            {"V0_FrameRate"},
                                            {"Audio_Codec_List"},
                                            {"A0_SamplingRate_String"},
                                            {"A0_Channels"},
                                            {"A0_BitRate"},
                                            {"FileSize_String"}}};

// Lowers only ASCII A to Z, so key matching does not depend on the locale; every other byte passes
// through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Lengths must match exactly, so a key with a trailing blank, such as "V0_Width ", does not match.
bool sameKey(std::string_view a, std::string_view key) {
    if (a.size() != key.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(key[i])) return false;
    return true;
}

}  // namespace

// Stops as soon as all ten keys are found, and for each key only its first line counts. A line
// without '=' is skipped, and a value keeps everything after the first '=', blanks included.
TListInfoValues ListInfoValuesOf(std::string_view info) {
    std::array<std::optional<QString>, kKeys.size()> found;
    size_t left = kKeys.size();
    const char* p = info.data();
    const char* const end = p + info.size();
    while (p < end && left > 0) {
        // A line ends at CR LF, a lone LF or a lone CR.
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* stop = nl ? nl : end;
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(stop - p)));
        const char* lineEnd = cr ? cr : stop;
        // A CR is looked for only before the LF, so a CR LF pair counts as one break. For example,
        // "a=1\r\nb=2" gives the line "a=1" and the next line starts at 'b'.
        const char* next = cr ? (cr + 1 == nl ? nl + 1 : cr + 1) : (nl ? nl + 1 : end);
        const std::string_view line(p, size_t(lineEnd - p));
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view key = line.substr(0, eq);
            for (size_t k = 0; k < kKeys.size(); ++k) {
                if (!found[k] && sameKey(key, kKeys[k].name)) {
                    const std::string_view value = line.substr(eq + 1);
                    found[k] = QString::fromUtf8(value.data(), qsizetype(value.size()));
                    --left;
                    break;
                }
            }
        }
        p = next;
    }
    // Keys that were never found become empty strings.
    const auto v = [&](size_t k) { return found[k].value_or(QString()); };
    return {v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9)};
}

// Codecs come first, then ", WxH" only when both sizes are present, then the frame rate; codecs
// "AVC", 640, 480 and 25 give "AVC, 640x480, 25 fps".
QString ListVideoText(const TListInfoValues& v) {
    QString t = v.videoCodecs;
    if (!v.width.isEmpty() && !v.height.isEmpty()) t += ", " + v.width + "x" + v.height;
    if (!v.frameRate.isEmpty()) t += ", " + v.frameRate + " fps";
    return t;
}

QString ListAudioText(const TListInfoValues& v) {
    QString t = v.audioCodecs;
    if (!v.samplingRate.isEmpty()) t += ", " + v.samplingRate;
    if (!v.channels.isEmpty()) t += ", Channels=" + v.channels;
    // The bit rate is shown in whole kilobits, rounded down, so "128000" adds ", 128 Kbps"; a
    // value that is not a number, or -1, adds nothing.
    if (!v.bitRate.isEmpty()) {
        bool ok = false;
        const int rate = v.bitRate.toInt(&ok);
        if (ok && rate != -1) t += ", " + QString::number(rate / 1000) + " Kbps";
    }
    return t;
}

// Odd rows get one background and even rows the other, and the number cell is grey. The reserve
// adds room for the fixed markup to the variable lengths, so the appends do not have to grow the
// string.
QString ListRecordLine(int row, const QString& name, const TListInfoValues& v) {
    const QString video = ListVideoText(v);
    const QString audio = ListAudioText(v);
    QString line;
    line.reserve(140 + name.size() + v.playTime.size() + video.size() + audio.size() +
                 v.fileSize.size());
    line += row % 2 == 1 ? QLatin1String("<TR bgcolor=\"#FFFFEE\">")
                         : QLatin1String("<TR bgcolor=\"#EEFFFF\">");
    line += QLatin1String("<TD bgcolor=\"#CCCCCC\">");
    line += QString::number(row);
    for (const QString* value : {&name, &v.playTime, &video, &audio, &v.fileSize}) {
        line += QLatin1String("</TD><TD>");
        line += HtmlEncode(*value);
    }
    line += QLatin1String("</TD></TR>");
    return line;
}

std::optional<QStringList> BuildListDocument(TMainDataModule& dm, const TListExportRequest& r,
                                             const TExportProgress& progress) {
    TCatalogueStore& store = dm.Store();
    // The record count is read only when there is a progress callback to report it to.
    const qint64 total = progress ? store.Count() : 0;
    QStringList lines;
    // The reservation is capped at 2^20 rows plus room for the header and footer, so a huge count
    // does not reserve a huge list up front.
    lines.reserve(int(qMin<qint64>(total, 1 << 20)) + 16);
    lines << "<HTML><HEAD><TITLE>" + HtmlEncode(r.title) + " report [" + HtmlEncode(r.date) +
                 "]</TITLE>"
          << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" +
                 HtmlEncode(r.charset) + "\">"
          << "<STYLE TYPE=\"text/css\">"
          << "<!--"
          << "BODY {background-color: white; font-family: Tahoma, Verdana, Arial, Helvetica; "
             "color: black; font-size: 8pt}"
          << "TD {font-size: 8pt}"
          << "TH {font-size: 9pt}"
          << "-->"
          << "</STYLE></HEAD><BODY>"
          << "<TABLE cellspacing=\"1\" cellpadding=\"3\" bgcolor=\"gray\" align=\"center\" "
             "width=\"95%\">"
          << "<TR bgcolor=\"#CCCCCC\"><TH>No</TH><TH>Name</TH><TH>Duration</TH><TH>Video</TH>"
             "<TH>Audio</TH><TH>File Size</TH></TR>";

    // The catalogue's stored order is that of the record number.
    const QStringList walked =
        r.keys ? QStringList{"N", "PHANTOM"} : QStringList{"N", "PHANTOM", "NAME", "INFO"};
    int row = 0;
    qint64 done = 0;
    bool stopped = false;
    // Each walked row is counted. Every 256th row, when done & 255 is 0, calls progress, and a
    // false answer marks the walk stopped and returns false to end it.
    store.ListRows(walked, {}, [&](const TStoreRow& rows) {
        ++done;
        if (progress && (done & 255) == 0 && !progress(done, total)) return !(stopped = true);
        // With a key set, only record numbers in the set are written, and their NAME and INFO are
        // read in a second, one-row query; the PHANTOM column is not consulted on this path.
        if (r.keys) {
            const QString n = rows.Text(0);
            if (!r.keys->contains(n)) return true;
            // A key list asks for a few rows: their long texts are read by number.
            TRowFilter one;
            one.numbers = QList<qint64>{rows.Int(0)};
            store.ListRows({"NAME", "INFO"}, one, [&](const TStoreRow& rec) {
                lines << ListRecordLine(++row, rec.Text(0), ListInfoValuesOf(rec.Utf8(1)));
                return true;
            });
        } else if (rows.Int(1) == 0) {
            lines << ListRecordLine(++row, rows.Text(2), ListInfoValuesOf(rows.Utf8(3)));
        }
        return true;
    });
    if (stopped) return std::nullopt;
    // A final progress call reports the full count after the walk, and a false answer here also
    // discards the page.
    if (progress && !progress(done, total)) return std::nullopt;
    lines << "</TABLE>"
          << "<BR>"
          << "<DIV ALIGN=\"CENTER\"><FONT COLOR=\"#CCCCCC\">Created by </FONT><A href=\"" +
                 HtmlEncode(r.homeSite) + "\" title=\"" + HtmlEncode(r.homeSite) +
                 "\" target=\"_blank\"><FONT COLOR=\"#CCCCCC\">Pellmora</FONT></A></DIV>"
          << "</BODY></HTML>";
    return lines;
}

// r is taken by value so that its charset can be replaced by the usable one, which the page header
// then declares and the encoding uses.
std::optional<QByteArray> BuildListFile(TMainDataModule& dm, TListExportRequest r,
                                        const TExportProgress& progress) {
    r.charset = UsableCharset(r.charset);
    const std::optional<QStringList> lines = BuildListDocument(dm, r, progress);
    if (!lines) return std::nullopt;
    return EncodePage(*lines, r.charset);
}

}  // namespace pellmora
