#include "reports/HtmlListExport.h"

#include <array>
#include <cstring>

#include "catalogue/DataUnit.h"
#include "catalogue/DbEngine.h"
#include "reports/HtmlUtils.h"

namespace pellmora {

namespace {

constexpr std::array<const char*, 10> kKeys = {
    "PlayTime_String1", "Video_Codec_List",       "V0_Width",    "V0_Height",  "V0_FrameRate",
    "Audio_Codec_List", "A0_SamplingRate_String", "A0_Channels", "A0_BitRate", "FileSize_String"};

bool sameKey(std::string_view a, const char* key) {
    const size_t n = std::strlen(key);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        char k = key[i];
        if (k >= 'A' && k <= 'Z') k = char(k - 'A' + 'a');
        if (c != k) return false;
    }
    return true;
}

QString cell(const QString& s) { return HtmlEncode(s); }

}  // namespace

TListInfoValues ListInfoValuesOf(std::string_view info) {
    std::array<std::optional<QString>, kKeys.size()> found;
    size_t left = kKeys.size();
    size_t pos = 0;
    while (pos <= info.size() && left > 0) {
        size_t end = info.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = info.size();
        const std::string_view line = info.substr(pos, end - pos);
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view key = line.substr(0, eq);
            for (size_t k = 0; k < kKeys.size(); ++k) {
                if (!found[k] && sameKey(key, kKeys[k])) {
                    const std::string_view value = line.substr(eq + 1);
                    found[k] = QString::fromUtf8(value.data(), qsizetype(value.size()));
                    --left;
                    break;
                }
            }
        }
        if (end >= info.size()) break;
        // CR LF is one break; a lone CR or LF is one too.
        pos = end + (info[end] == '\r' && end + 1 < info.size() && info[end + 1] == '\n' ? 2 : 1);
    }
    const auto v = [&](size_t k) { return found[k].value_or(QString()); };
    return {v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9)};
}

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
    if (!v.bitRate.isEmpty()) {
        bool ok = false;
        const int rate = v.bitRate.toInt(&ok);
        if (ok && rate != -1) t += ", " + QString::number(rate / 1000) + " Kbps";
    }
    return t;
}

QString ListRecordLine(int row, const QString& name, const TListInfoValues& v) {
    QString line;
    line.reserve(160 + name.size());
    line += row % 2 == 1 ? QLatin1String("<TR bgcolor=\"#FFFFEE\">")
                         : QLatin1String("<TR bgcolor=\"#EEFFFF\">");
    line +=
        QLatin1String("<TD bgcolor=\"#CCCCCC\">") + QString::number(row) + QLatin1String("</TD>");
    line += QLatin1String("<TD>") + cell(name) + QLatin1String("</TD>");
    line += QLatin1String("<TD>") + cell(v.playTime) + QLatin1String("</TD>");
    line += QLatin1String("<TD>") + cell(ListVideoText(v)) + QLatin1String("</TD>");
    line += QLatin1String("<TD>") + cell(ListAudioText(v)) + QLatin1String("</TD>");
    line += QLatin1String("<TD>") + cell(v.fileSize) + QLatin1String("</TD></TR>");
    return line;
}

std::optional<QStringList> BuildListDocument(TMainDataModule& dm, const TListExportRequest& r,
                                             const TExportProgress& progress) {
    TDbConnection& conn = dm.MainADOConnection;
    const qint64 total =
        progress ? conn.ScalarValue("SELECT Count(N) FROM MAIN_TABLE").toLongLong() : 0;
    QStringList lines;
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
    TDbCursor rows(conn, r.keys ? "SELECT N, PHANTOM FROM MAIN_TABLE ORDER BY N"
                                : "SELECT N, PHANTOM, NAME, INFO FROM MAIN_TABLE ORDER BY N");
    // A key list asks for a few rows: their long texts are read by number.
    std::optional<TDbCursor> one;
    int row = 0;
    qint64 done = 0;
    while (rows.Next()) {
        ++done;
        if (progress && (done & 255) == 0 && !progress(done, total)) return std::nullopt;
        if (r.keys) {
            const QString n = rows.Text(0);
            if (!r.keys->contains(n)) continue;
            TDbCursor rec(conn, "SELECT NAME, INFO FROM MAIN_TABLE WHERE N = ?", {rows.Int(0)});
            if (!rec.Next()) continue;
            lines << ListRecordLine(++row, rec.Text(0), ListInfoValuesOf(rec.Utf8(1)));
        } else {
            if (rows.Int(1) != 0) continue;
            lines << ListRecordLine(++row, rows.Text(2), ListInfoValuesOf(rows.Utf8(3)));
        }
    }
    if (progress && !progress(done, total)) return std::nullopt;
    lines << "</TABLE>"
          << "<BR>"
          << "<DIV ALIGN=\"CENTER\"><FONT COLOR=\"#CCCCCC\">Created by </FONT><A href=\"" +
                 HtmlEncode(r.homeSite) + "\" title=\"" + HtmlEncode(r.homeSite) +
                 "\" target=\"_blank\"><FONT COLOR=\"#CCCCCC\">Pellmora</FONT></A></DIV>"
          << "</BODY></HTML>";
    return lines;
}

std::optional<QByteArray> BuildListFile(TMainDataModule& dm, TListExportRequest r,
                                        const TExportProgress& progress) {
    r.charset = UsableCharset(r.charset);
    const std::optional<QStringList> lines = BuildListDocument(dm, r, progress);
    if (!lines) return std::nullopt;
    return EncodePage(*lines, r.charset);
}

}  // namespace pellmora
