/*
 * Turns the film database's pages and the user's search text to and from that site's code page. It
 * also builds the search address, scrapes candidates from a search page and named values from a
 * detail page, and deals result indices out to workers. Parsing relies on ExtractBetween, whose
 * result has the text between two markers and a pos that is negative when a marker is missing.
 */
#include "net/GatherParse.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "reports/HtmlUtils.h"

namespace pellmora {

namespace {

const char* const kCodePage = "windows-1251";

const QString kLinkStart = QStringLiteral("<a class=\"all\" href=\"");
const QString kLinkEnd = QStringLiteral("\">");

}  // namespace

QString GatherPageText(const QByteArray& page) {
    QStringDecoder decode(kCodePage);
    // Without the code page, Latin-1 keeps each byte as one character, so the ASCII markers still
    // match but the Cyrillic ones never do.
    if (!decode.isValid()) return QString::fromLatin1(page);
    return decode(page);
}

QString GatherQueryValue(const QString& text) {
    QStringEncoder encode(kCodePage);
    const QByteArray bytes = encode.isValid() ? QByteArray(encode(text)) : text.toLatin1();
    // The reserved characters of an address too: "&", "+", "=" or "?" would
    // end the value or change it.
    static const QByteArray special = " #%*<>[]!$&'()+,/:;=?@";
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // The unsigned cast keeps high bytes from turning negative. Below 33 covers every control
        // character and the blank.
        if (b < 33 || b > 128 || special.contains(ch))
            out += QString("%%1").arg(uint(b), 2, 16, QChar('0')).toUpper();
        else
            out += QChar(b);
    }
    return out;
}

QString GatherSearchUrl(const QString& base, const QString& text) {
    // The brackets of the parameter names are written here already escaped; only the search text
    // goes through GatherQueryValue.
    return base +
           "/index.php?level=7&m_act%5Bwhat%5D=content&m_act%5Bfind%5D=" + GatherQueryValue(text);
}

QList<TGatherCandidate> ParseGatherSearchPage(const QByteArray& bytes, const QString& base) {
    QList<TGatherCandidate> found;
    QString page = GatherPageText(bytes);
    const QString title = ExtractBetween("<title>", "</title>", page, 0).text.trimmed();
    // A page without a title gives empty text, which fails this test too, so the list stays empty.
    if (!title.startsWith(QStringLiteral("Результаты поиска"))) return found;
    const TExtracted part = ExtractBetween(QStringLiteral("<!-- результаты поиска -->"),
                                           QStringLiteral("<!-- /результаты поиска -->"), page, 0);
    // Without the marked block, the whole page is searched.
    if (part.pos >= 0) page = part.text;

    QString candidateTitle;
    qsizetype pos = 0;
    for (;;) {
        const TExtracted link = ExtractBetween(kLinkStart, kLinkEnd, page, pos);
        if (link.pos < 0) break;
        // afterLink is just past the link's closing `">`, where its visible title begins.
        const qsizetype afterLink = link.pos + link.text.size() + kLinkEnd.size();
        QString url = base + link.text;
        const qsizetype titleEnd =
            page.indexOf(QStringLiteral("</a>,&nbsp;<a "), afterLink, Qt::CaseInsensitive);
        if (titleEnd >= 0) candidateTitle = page.mid(afterLink, titleEnd - afterLink);
        // Setting pos past the link before skipping keeps the loop moving forward, so it always
        // ends.
        if (candidateTitle.isEmpty() || link.text.isEmpty() ||
            !url.contains(QStringLiteral("id_film"))) {
            pos = afterLink;
            continue;
        }
        // The year belongs to this candidate only when it comes before the next one.
        qsizetype nextLink = page.indexOf(kLinkStart, afterLink, Qt::CaseInsensitive);
        // With no later link, the year may lie anywhere up to the page's end.
        if (nextLink < 0) nextLink = page.size();
        const TExtracted year =
            ExtractBetween(QStringLiteral("\"/level/10/act/year/year/"), QStringLiteral("/\" "),
                           page.left(nextLink), afterLink);
        QString shown = candidateTitle;
        pos = afterLink;
        if (year.pos >= 0) {
            shown += " (" + year.text + ")";
            // The next search starts past the year, otherwise just past the link. For example,
            // title "Solaris" with year 1972 gives "Solaris (1972)".
            pos = year.pos + year.text.size();
        }
        found.append({shown, url + "view_sinopsys/ok/"});
    }
    return found;
}

QList<QPair<QString, QString>> ParseGatherDetailPage(const QByteArray& bytes) {
    const QString page = GatherPageText(bytes);
    QList<QPair<QString, QString>> values;
    const auto add = [&values](const QString& name, const QString& value) {
        if (!value.isEmpty()) values.append({name, value});
    };
    const auto row = [&page](const QString& label) {
        // A row is found by its label cell, ">label</td>", and its value is the next cell with
        // tags stripped.
        return StripTags(ExtractBetween(">" + label + "</td>", "</td>", page, 0).text);
    };
    // The order of these add calls is the order of the returned list.
    add("title", ExtractBetween("<title>", "</title>", page, 0).text);
    add("year", row(QStringLiteral("год")));
    add("country", row(QStringLiteral("страна")));
    add("original_title", row(QStringLiteral("оригинал")));
    QString tag = row(QStringLiteral("слоган"));
    tag.remove(QStringLiteral("&laquo;"), Qt::CaseInsensitive);
    tag.remove(QStringLiteral("&raquo;"), Qt::CaseInsensitive);
    add("tag", tag);
    // The site spells this label with a Latin "c" in the middle.
    add("director", row(QStringLiteral("режис") + "c" + QStringLiteral("ер")));
    QString description = DecodeEntities(StripTags(
        ExtractBetween(QStringLiteral(">О чём?</H2>"), QStringLiteral(">Рейтинг фильма<"), page, 0)
            .text));
    // Tabs and line breaks become blanks and carriage returns are dropped, so "a\r\nb" becomes "a
    // b".
    description.replace('\t', ' ');
    description.remove('\r');
    description.replace('\n', ' ');
    add("description", description.trimmed());
    return values;
}

QList<QList<int>> DealGatherIndices(const QList<int>& indices, bool multithread, int maxThreads) {
    QList<QList<int>> workers;
    const auto n = int(indices.size());
    if (!multithread) {
        workers.append(indices);
    } else if (maxThreads != 0 && maxThreads < n) {
        int remaining = n;
        for (int p = 1; p <= maxThreads; ++p) {
            // count is the ceiling of the remaining indices over the workers left, and positions
            // are dealt in strides of maxThreads. For example, 7 indices and 3 threads give
            // positions {0,3,6}, {1,4} and {2,5}.
            const int count = (remaining + (maxThreads - p)) / (maxThreads - p + 1);
            QList<int> mine;
            for (int k = 0; k < count && p - 1 + k * maxThreads < n; ++k)
                mine.append(indices[p - 1 + k * maxThreads]);
            remaining -= count;
            workers.append(mine);
        }
    } else {
        // A limit of 0, or one at least as large as the number of indices, gives every index its
        // own worker.
        for (const int i : indices) workers.append(QList<int>{i});
    }
    return workers;
}

}  // namespace pellmora
