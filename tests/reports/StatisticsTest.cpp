/*
 * Checks the statistics pages that TStatsPages builds from the fixture's catalogue. It compares
 * whole pages with stored golden copies and checks chosen fragments of pages for given requests.
 * It also tests the percentage and bar-width helpers, the charset in the page header, and how
 * StatsPageForView rewrites bars. Pages are compared as the bytes EncodePage writes in iso-8859-1,
 * so each check sees the text as it would be written out, line endings included.
 */
#include <gtest/gtest.h>

#include "reports/HtmlUtils.h"
#include "reports/ReportsFixture.h"
#include "reports/Statistics.h"

using namespace pellmora;

namespace {

// Fixture whose page() builds one page and reads the encoded bytes back as Latin-1. Latin-1 maps
// each byte to one character, so substring checks see exactly the bytes written.
struct Statistics : test::ReportsFixture {
    QString page(const QString& request) {
        TStatsPages pages(dm());
        return QString::fromLatin1(EncodePage(pages.Generate(request), "iso-8859-1"));
    }
};

// The pages as written, lines and all, over the fixture's catalogue.
TEST_F(Statistics, PagesMatchTheGoldenPages) {
    TStatsPages pages(dm());
    for (const char* request : {"index", "general", "year?phantom=0", "genre", "category",
                                "rating?phantom=0", "location"}) {
        const QByteArray bytes = EncodePage(pages.Generate(request), "iso-8859-1");
        // The golden file name keeps the query, with '?' and '=' both turned into '_':
        // "year?phantom=0" becomes stats_year_phantom_0.htm.
        const QString name =
            QString("stats_%1.htm").arg(QString(request).replace('?', '_').replace('=', '_'));
        EXPECT_EQ(bytes, golden(name, bytes)) << request;
        // Generate also records the request it was given, unchanged, as the current one.
        EXPECT_EQ(pages.CurrentRequest(), request);
    }
}

TEST_F(Statistics, RequestsChooseTheirPageAndPhantomCounting) {
    struct Case {
        const char* request;
        QStringList present;
        QStringList absent;
    };
    // Each case lists texts the page must contain and texts it must not. The absent entries catch
    // a wrong page, raw markup, or a query carried into the Refresh and Top links.
    const Case cases[] = {
        // The page name is matched in any case; its links keep the case given.
        {"GENRE?phantom=0",
         {"<a href=\"stats:GENRE\">By Genre</a>", "stats:GENRE?phantom=1\">PHANTOMs not included",
          "<th>Drama</th><td align=\"right\">1</td><td align=\"right\">25.00%</td>",
          "<a href=\"stats:GENRE\">Refresh</a>"},
         {"Page not found."}},
        // A second item is ignored; phantom=1 counts phantoms, as no query does.
        {"year?phantom=1&sort=x",
         {"Total (with PHANTOMs)</th><td align=\"right\" width=\"70\">5</td>",
          "<th>2001</th><td align=\"right\">2</td><td align=\"right\">40.00%</td>",
          "<th>Not set</th><td align=\"right\">2</td>", "stats:year?phantom=0\">PHANTOMs included"},
         {}},
        {"year", {"Total (with PHANTOMs)"}, {"Total (without PHANTOMs)"}},
        // Refresh and Top lead to the page without its query.
        {"location?phantom=0",
         {"<a href=\"stats:location\">Refresh</a> | <a href=\"stats:location\">Top</a>",
          "<th>Hard disk drive</th><td align=\"right\">2</td><td align=\"right\">50.00%</td>"},
         {"Refresh</a> | <a href=\"stats:location?"}},
        {"?index", {"<b>Page not found.</b>", "<a href=\"stats:?index\">Refresh</a>"}, {"<table"}},
        {"nothing", {"<body oncontextmenu=\"return false\" style=\"color: #000000;"}, {}},
        {"blank", {"<body oncontextmenu=\"return false\">\r\n</body>\r\n"}, {"Page not found."}},
        // Values are text, not markup; the program's own labels stay as written.
        {"category",
         {"<th>&lt;b&gt;Cat&lt;/b&gt;</th>", "<th>&lt;uncategorized&gt;</th><td align=\"right\">2"},
         {"<b>Cat</b>"}},
        {"rating?phantom=0", {"<th>Rating 4</th>", "<th>Rating Unrated</th>"}, {}},
        {"country", {"By County", "<th>France</th>", "<th>Not set</th><td align=\"right\">4"}, {}},
    };
    for (const Case& c : cases) {
        const QString text = page(c.request);
        for (const QString& p : c.present)
            EXPECT_TRUE(text.contains(p)) << c.request << ": " << p.toStdString();
        for (const QString& a : c.absent)
            EXPECT_FALSE(text.contains(a)) << c.request << ": " << a.toStdString();
    }
}

TEST(StatisticsFigures, PercentageAndBarWidth) {
    struct Case {
        qint64 count, total;
        const char* percentage;
        int width;
    };
    // The expected widths are twice the percentage rounded to a whole number, with halves going to
    // the even neighbour: 12.50 gives 24, 13.50 gives 28, 0.50 gives 0 and 1.50 gives 4. A total
    // of zero yields 0.00 and 0 even when the count is not zero.
    const Case cases[] = {{1, 8, "12.50", 24}, {27, 200, "13.50", 28}, {5, 5, "100.00", 200},
                          {0, 0, "0.00", 0},   {3, 0, "0.00", 0},      {1, 3, "33.33", 66},
                          {1, 200, "0.50", 0}, {3, 200, "1.50", 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(TStatsPages::Percentage(c.count, c.total), c.percentage)
            << c.count << "/" << c.total;
        EXPECT_EQ(TStatsPages::BarWidth(c.count, c.total), c.width) << c.count << "/" << c.total;
    }
}

TEST_F(Statistics, CharsetChangesTheHeaderOnly) {
    TStatsPages pages(dm());
    pages.SetCharset("windows-1251");
    const QStringList lines = pages.Generate("index");
    // The header is the first line Generate returns. Only the charset in its meta tag follows
    // SetCharset; the title before it and the style block after it stay fixed.
    EXPECT_TRUE(lines.first().contains("content=\"text/html; charset=windows-1251\""));
    EXPECT_TRUE(
        lines.first().startsWith("<html><head>\r\n<title>Pellmora - Statistics</title>\r\n"));
    EXPECT_TRUE(lines.first().endsWith("-->\r\n</style>\r\n</head>"));
}

TEST(StatisticsView, BarsBecomeTablesOfTheirWidthAndColour) {
    const QString written =
        "<td align=\"left\" width=\"200px\"><div style=\"height:6px; width:24px; "
        "background-color:#678ad7; overflow:hidden;\">&nbsp;</div></td>"
        "<td><div style=\"height:6px; width:0px; background-color:#39b44a; "
        "overflow:hidden;\">&nbsp;</div></td>";
    // A div bar becomes a one-row table that carries its width, height and colour as attributes. A
    // bar of width 0 leaves only an empty cell.
    EXPECT_EQ(StatsPageForView(written),
              "<td align=\"left\" width=\"200px\"><table cellspacing=\"0\" cellpadding=\"0\" "
              "width=\"24\" height=\"6\" bgcolor=\"#678ad7\"><tr><td width=\"24\" height=\"6\" "
              "bgcolor=\"#678ad7\" style=\"background-color:#678ad7; padding:0px\"></td></tr>"
              "</table></td><td></td>");
}

}  // namespace
