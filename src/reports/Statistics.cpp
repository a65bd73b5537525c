/*
 * Builds the statistics pages as lists of HTML lines, chosen by a request such as
 * "year?phantom=0". Generate splits the request into a page name and a phantom switch, reopens the
 * catalogue tables and assembles each page from shared pieces. These are the header that
 * SetCharset prepares, a total row that serves as the 100% base, count rows whose percentage and
 * bar width are derived from that total, and the footer links. The grouped pages get their value
 * and count pairs from the store's CountBy or CountByGenre. StatsPageForView then rewrites the bar
 * divs as small tables for display.
 */
#include "reports/Statistics.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"
#include "reports/HtmlUtils.h"

namespace pellmora {

namespace {

// Selector and declarations of the pages' style block, in order.
struct StyleRule {
    const char* selector;
    QStringList declarations;
};

// The rules are written in list order, with one declaration per tab-indented line, inside an HTML
// comment within the style element.
QString styleBlock() {
    const QString fonts = "font-family: Tahoma, Verdana, Arial, Helvetica, sans-serif";
    const QList<StyleRule> rules = {
        {"a:visited", {"color: #000000"}},
        {"a:hover", {"text-decoration: underline"}},
        {"body", {fonts, "font-size: 12px", "color: #000000", "background-color: #EEEEEE"}},
        {"td",
         {"PADDING-BOTTOM: 2px", "PADDING-LEFT: 2px", "PADDING-RIGHT: 2px", "PADDING-TOP: 2px",
          fonts, "font-size: 12px", "background-color:#FFFFFF"}},
        {"th", {fonts, "font-size: 12px", "background-color:#A0C0F0", "text-align:left"}},
        {"a", {fonts, "font-size: 11px", "text-decoration: none", "color: #000000"}},
    };
    QString s = "<style type=\"text/css\">\r\n<!--\r\n";
    for (const StyleRule& r : rules) {
        s += QString(r.selector) + " {\r\n";
        for (const QString& d : r.declarations) s += "\t" + d + ";\r\n";
        s += "}\r\n";
    }
    s += "-->\r\n</style>\r\n";
    return s;
}

QString titleBox(const QString& text) {
    return "<div style=\"background-color:#FFFFFF; padding:3px\"><b>" + text + "</b></div><br>";
}

const char kBody[] = "<body><a name=\"top\"></a>";
const char kPanel[] = "<div style=\"padding:6px\" style=\"height:350px;\">";
const char kTable[] = "<table border=\"0\" cellpadding=\"0\" cellspacing=\"2\">";
// The bar colour shared by the grouped pages and the location page.
const char kBarColour[] = "#678ad7";

}  // namespace

// The header depends on the charset, so the constructor sets a default one through SetCharset.
TStatsPages::TStatsPages(TMainDataModule& dm, const QString& title) : dm_(dm), title_(title) {
    SetCharset("iso-8859-1");
}

// The header is rebuilt here, so a changed charset applies from the next Generate on.
void TStatsPages::SetCharset(const QString& charset) {
    charset_ = charset;
    header_ =
        "<html><head>\r\n<title>" + HtmlEncode(title_) + " - Statistics</title>\r\n" +
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + HtmlEncode(charset_) +
        "\">\r\n" + styleBlock() + "</head>";
}

// A zero total gives 0.00 instead of a division. The system locale chooses the decimal mark, with
// grouping off, so 1 of 3 gives "33.33" or "33,33".
QString TStatsPages::Percentage(qint64 count, qint64 total) {
    const double p = total == 0 ? 0.0 : double(count) / double(total) * 100.0;
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(p, 'f', 2);
}

// The bar is two pixels per percent, from 0 to 200 px. For example, 1 of 3 gives 33.33, then 33,
// then 66 px, and 1 of 8 gives 12.5, then 12, then 24 px.
int TStatsPages::BarWidth(qint64 count, qint64 total) {
    const double p = total == 0 ? 0.0 : double(count) / double(total) * 100.0;
    // Halves go to the even neighbour, as the pages have always drawn them.
    return int(std::nearbyint(p)) * 2;
}

qint64 TStatsPages::count(const TRowFilter& filter) { return dm_.Store().Count(filter); }

// The count is also returned through total so that the page's rows share this base. The total
// row's bar is always the full 200 px.
QString TStatsPages::totalRow(bool phantoms, qint64& total) {
    total = count(phantoms ? TRowFilter() : TRowFilter::WithoutPhantoms());
    return QString("<tr>") +
           (phantoms ? "<th width=\"200\">Total (with PHANTOMs)</th>"
                     : "<th width=\"200\">Total (without PHANTOMs)</th>") +
           "<td align=\"right\" width=\"70\">" + QString::number(total) + "</td>" +
           "<td align=\"right\" width=\"70\">100.00%</td>" +
           "<td align=\"left\" width=\"200px\"><div style=\"height:6px; width:200px; "
           "background-color:#534741; overflow:hidden;\">&nbsp;</div></td>" +
           "</tr>";
}

// label arrives as a complete header cell. n and total give both the percentage text and the bar
// width, so the two always agree.
QString TStatsPages::countRow(const QString& label, qint64 n, qint64 total, const QString& colour) {
    return "<tr>" + label + "<td align=\"right\">" + QString::number(n) + "</td>" +
           "<td align=\"right\">" + Percentage(n, total) + "%</td>" +
           "<td align=\"left\" width=\"200px\"><div style=\"height:6px; width:" +
           QString::number(BarWidth(n, total)) + "px; background-color:" + colour +
           "; overflow:hidden;\">&nbsp;</div></td>" + "</tr>";
}

// The link flips the switch. When phantoms are included it points to phantom=0, and otherwise to
// phantom=1.
QString TStatsPages::phantomSwitch(const QString& page, bool phantoms) {
    return phantoms
               ? "<div><a href=\"stats:" + page + "?phantom=0\">PHANTOMs included</a></div>"
               : "<div><a href=\"stats:" + page + "?phantom=1\">PHANTOMs not included</a></div>";
}

void TStatsPages::pageEnd(QStringList& lines, const QString& page) {
    lines << "</table>"
          << "<br><div align=\"left\"><a href=\"stats:index\">&lt;&lt; back to index</a></div>"
          << "</div>"
          << "<div align=\"right\"><a href=\"stats:" + page +
                 "\">Refresh</a> | <a href=\"stats:" + page +
                 "\">Top</a> | <a href=\"stats:index\">Index</a></div>"
          << "</body>";
}

// Group values equal to emptyValue are shown as emptyLabel, which is inserted as given. Other
// values are HTML-encoded and wrapped in prefix and suffix, so rating 7 shows as "Rating 7".
void TStatsPages::buildGroupedPage(QStringList& lines, const QString& title, const QString& page,
                                   const QString& column, const QString& prefix,
                                   const QString& suffix, const QString& emptyLabel,
                                   const QString& emptyValue, bool descending, bool phantoms) {
    const TRowFilter filter = phantoms ? TRowFilter() : TRowFilter::WithoutPhantoms();
    lines << kBody
          << titleBox("<a href=\"stats:index\">Index</a> &raquo; <a href=\"stats:" + page + "\">" +
                      title + "</a>")
          << kPanel << phantomSwitch(page, phantoms) << kTable;
    qint64 all = 0;
    // The total row is counted with the same phantom filter as the groups, so the percentages are
    // shares of that total.
    lines << totalRow(phantoms, all);
    // An empty column means the genre page, counted by genre name.
    const QList<QPair<QString, qint64>> groups =
        column.isEmpty() ? dm_.Store().CountByGenre(filter)
                         : dm_.Store().CountBy(column, filter, descending);
    for (const auto& [value, n] : groups) {
        const QString shown = value == emptyValue ? emptyLabel : HtmlEncode(value);
        lines << countRow("<th>" + prefix + shown + suffix + "</th>", n, all, kBarColour);
    }
    pageEnd(lines, page);
}

QStringList TStatsPages::Generate(const QString& request) {
    // The full request is kept in current_, including its query.
    current_ = request;
    QString page = request;
    QString query;
    const qsizetype mark = request.indexOf('?');
    // A '?' at position 0 does not split, so "?phantom=0" is taken whole as the page name and
    // leads to "Page not found".
    if (mark >= 1) {
        page = request.left(mark);
        query = request.mid(mark + 1);
    }
    if (!query.isEmpty() && !query.endsWith('&')) query += '&';
    // Phantoms are included unless a phantom item is exactly "0". If there are several, the last
    // one wins, and "phantom=no" counts as included.
    bool phantoms = true;
    for (const QString& item : query.split('&')) {
        const qsizetype eq = item.indexOf('=');
        if (eq >= 0 && item.left(eq) == "phantom") phantoms = item.mid(eq + 1) != "0";
    }
    // The tables are reopened on every request, before any count is made.
    dm_.ReopenCatalogueTables();
    // The encoded name is used in links, while matching uses the lowercased raw name, so "YEAR"
    // and "year" give the same page.
    const QString shownPage = HtmlEncode(page);
    const QString name = page.toLower();

    QStringList lines{header_};
    if (name == "blank") {
        lines << "<body oncontextmenu=\"return false\">"
              << "</body>";
    } else if (name == "index") {
        lines << kBody << titleBox("<a href=\"stats:index\">Index</a>")
              << "<div style=\"padding:6px\">"
              << "<a href=\"stats:general\">General</a> (record count, PHANTOM record count "
                 "etc.)<br>"
              << "<a href=\"stats:location?phantom=0\">By Location</a> (HDD, CD, LAN, FTP)<br>"
              << "<a href=\"stats:genre?phantom=0\">By Genre</a> (record count by genre)<br>"
              << "<a href=\"stats:year?phantom=0\">By Year</a> (record count by year)<br>"
              << "<a href=\"stats:category?phantom=0\">By Category</a> (record count by "
                 "category)<br>"
              << "<a href=\"stats:country?phantom=0\">By Country</a> (record count by "
                 "country)<br>"
              << "<a href=\"stats:rating?phantom=0\">By Rating</a> (record count by rating)<br>"
              << "</div>"
              << "</body>";
    } else if (name == "general") {
        lines << kBody
              << titleBox(
                     "<a href=\"stats:index\">Index</a> &raquo; <a "
                     "href=\"stats:general\">General</a>")
              << kPanel << kTable;
        qint64 total = 0;
        // The general page always includes phantoms in its total, because it has no switch.
        lines << totalRow(true, total);
        lines << countRow("<th>PHANTOMs</th>", count(TRowFilter().Where("PHANTOM", 1)), total,
                          "#678ad7")
              << countRow("<th>Unrated</th>", count(TRowFilter().Where("RATING", 0)), total,
                          "#39b44a")
              << countRow("<th>Without adaptive CRC</th>",
                          count(TRowFilter().Where("ADAPTIVE_CRC", -1)), total, "#005b7f");
        pageEnd(lines, shownPage);
    } else if (name == "location") {
        lines << kBody
              << titleBox("<a href=\"stats:index\">Index</a> &raquo; <a href=\"stats:" + shownPage +
                          "\">Location</a>")
              << kPanel << phantomSwitch(shownPage, phantoms) << kTable;
        qint64 total = 0;
        lines << totalRow(phantoms, total);
        const QList<QPair<const char*, const char*>> kinds = {{"Hard disk drive", "ISON_HDD"},
                                                              {"Compact disk", "ISON_CD"},
                                                              {"Local network", "ISON_LOCALNET"},
                                                              {"FTP drive", "ISON_FTP"}};
        // Each location row is its own count of records with that flag set, filtered the same way
        // as the total.
        for (const auto& [label, column] : kinds)
            lines << countRow(
                QString("<th>") + label + "</th>",
                count((phantoms ? TRowFilter() : TRowFilter::WithoutPhantoms()).Where(column, 1)),
                total, kBarColour);
        pageEnd(lines, shownPage);
    } else if (name == "year") {
        // A year of "0" shows as "Not set", and descending is passed as true.
        buildGroupedPage(lines, "By Year", shownPage, "YEAR", {}, {}, "Not set", "0", true,
                         phantoms);
    } else if (name == "category") {
        buildGroupedPage(lines, "By Category", shownPage, "CATEGORY", {}, {},
                         "&lt;uncategorized&gt;", {}, false, phantoms);
    } else if (name == "country") {
        buildGroupedPage(lines, "By County", shownPage, "COUNTRY", {}, {}, "Not set", {}, false,
                         phantoms);
    } else if (name == "rating") {
        // A rating of 0 shows as "Unrated", and the other values read like "Rating 5".
        buildGroupedPage(lines, "By Rating", shownPage, "RATING", "Rating ", {}, "Unrated", "0",
                         true, phantoms);
    } else if (name == "genre") {
        // An empty column selects counting by genre name.
        buildGroupedPage(lines, "By Genre", shownPage, {}, {}, {}, "Not set", {}, true, phantoms);
    } else {
        // Any other name gets a "Page not found" page that still has the refresh and index links.
        lines << "<body oncontextmenu=\"return false\" style=\"color: #000000;background-color: "
                 "#EEEEEE\">"
              << titleBox("Page not found.") << kPanel << "</div>"
              << "<div align=\"right\"><a href=\"stats:" + shownPage +
                     "\">Refresh</a> | <a href=\"stats:" + shownPage +
                     "\">Top</a> | <a href=\"stats:index\">Index</a></div>"
              << "</body>";
    }
    return lines;
}

QString StatsPageForView(const QString& page) {
    // Matches each bar div produced by countRow and totalRow, capturing its width in pixels and
    // its colour.
    static const QRegularExpression bar(
        "<div style=\"height:6px; width:(\\d+)px; background-color:([#0-9A-Za-z]+); "
        "overflow:hidden;\">&nbsp;</div>");
    QString out;
    // Reserves a quarter more than the page's size, since each table is longer than the div it
    // replaces.
    out.reserve(page.size() + page.size() / 4);
    qsizetype from = 0;
    for (auto it = bar.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(page).mid(from, m.capturedStart() - from);
        const QString width = m.captured(1);
        const QString colour = m.captured(2);
        // A bar of width 0 is dropped, leaving its cell empty. Any other bar becomes a one-cell
        // table with the same width and colour.
        if (width.toInt() > 0)
            out += "<table cellspacing=\"0\" cellpadding=\"0\" width=\"" + width +
                   "\" height=\"6\" bgcolor=\"" + colour + "\"><tr><td width=\"" + width +
                   "\" height=\"6\" bgcolor=\"" + colour + "\" style=\"background-color:" + colour +
                   "; padding:0px\"></td></tr></table>";
        from = m.capturedEnd();
    }
    // Copies the text after the last bar unchanged, or the whole page if no bar matched.
    out += QStringView(page).mid(from);
    return out;
}

}  // namespace pellmora
