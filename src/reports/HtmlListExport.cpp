#include "reports/HtmlListExport.h"

#include <array>
#include <cstring>

#include "catalogue/DataUnit.h"
#include "catalogue/DbEngine.h"
#include "reports/HtmlUtils.h"

namespace pellmora {

namespace {

struct InfoKey {
    std::string_view name;
};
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

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameKey(std::string_view a, std::string_view key) {
    if (a.size() != key.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(key[i])) return false;
    return true;
}

QString cell(const QString& s) { return HtmlEncode(s); }

}  // namespace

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
