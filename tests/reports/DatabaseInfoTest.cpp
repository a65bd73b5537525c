/*
 * Tests the database information report: the HTML page that DatabaseInfoPage builds, the masking
 * that MaskedConnectionString applies to connection strings, and the label/value rows that
 * DatabaseInfoValues returns when the connection is closed. The ReportsFixture supplies an open
 * catalogue, the app and dm(). The page comes back as a list of lines, which the tests join with
 * '\n' so they can match whole blocks of markup. The row helper rebuilds one table row exactly as
 * the page writes it.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "catalogue/CatalogueLifecycle.h"
#include "ingest/SizeText.h"
#include "ingest/adCRC.h"
#include "reports/DatabaseInfo.h"
#include "reports/ReportsFixture.h"

using namespace pellmora;

namespace {

using DatabaseInfo = test::ReportsFixture;

// One two-cell row: the label cell on a blue background, the value cell on white, indented by two
// and four spaces. Any change to the page's row markup must be copied here, or every row
// comparison fails.
QString row(const QString& label, const QString& value) {
    return "  <tr>\n    <td bgcolor=\"#A0C0F0\">" + label + "</td>\n    <td bgcolor=\"#FFFFFF\">" +
           value + "</td>\n  </tr>";
}

TEST_F(DatabaseInfo, PageShowsTheCatalogueAndHidesThePassword) {
    // The connection string holds no password clause, yet the full string below still shows one,
    // masked.
    app->config.ConnStr = BuildJetConnectionString(catalogue);
    const QString page = DatabaseInfoPage(dm(), app->config.ConnStr).join('\n');
    EXPECT_TRUE(
        page.startsWith("<html>\n<head>\n<title>Pellmora - Database information</title>\n"
                        "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                        "charset=iso-8859-1\">\n<style type=\"text/css\">\n<!--\na:visited {\n"));
    EXPECT_TRUE(
        page.contains("</style>\n</head>\n\n<body oncontextmenu=\"return false\" "
                      "style=\"align:left\">\n<b>Database</b><br>\n<table border=\"0\" "
                      "cellpadding=\"0\" cellspacing=\"2\" width=\"450px\">\n" +
                      row("State", "Connected") + "\n" + row("Filename", catalogue) + "\n" +
                      row("Size", FormatSizeReadable(QFileInfo(catalogue).size()))));
    // One decimal: a catalogue is kilobytes at least.
    EXPECT_TRUE(QRegularExpression("Size</td>\\n    <td bgcolor=\"#FFFFFF\">\\d+\\.\\d [KM]B<")
                    .match(page)
                    .hasMatch())
        << page.toStdString();
    EXPECT_TRUE(page.contains(row("Version", "x6")));
    EXPECT_TRUE(page.contains(row("Connection string", app->config.ConnStr)));
    // The full string is the live connection's own string plus a masked Jet password clause. Here
    // that clause is appended even though the catalogue has no password, as in the empty-input
    // case of MaskedConnectionString.
    EXPECT_TRUE(
        page.contains(row("Connection string (full)", dm().MainADOConnection.ConnectionString() +
                                                          ";Jet OLEDB:Database Password=******")));
    EXPECT_TRUE(page.contains("</table>\n<br>\n<b>Connection</b><br>\n<table"));
    EXPECT_TRUE(page.contains(row("Encryption", "off")));
    EXPECT_TRUE(page.contains(row("Journal mode", "delete")));
    EXPECT_TRUE(page.contains(row("Storage layout", "narrow rows (long texts apart)")));
    EXPECT_TRUE(page.endsWith("</table>\n</body>\n</html>"));
}

TEST_F(DatabaseInfo, APasswordedCatalogueShowsItsKeyNowhere) {
    // SetCataloguePassword returns 0 on success, and the connection stays open afterwards.
    ASSERT_EQ(app->lifecycle.SetCataloguePassword("s3cret<&>"), 0);
    ASSERT_TRUE(dm().MainADOConnection.Connected());
    app->config.ConnStr =
        BuildJetConnectionString(catalogue) + ";Jet OLEDB:Database Password=s3cret<&>";
    const QString page = DatabaseInfoPage(dm(), app->config.ConnStr).join('\n');
    EXPECT_FALSE(page.contains("s3cret"));
    EXPECT_TRUE(page.contains(row("Encryption", "on")));
    EXPECT_TRUE(page.contains(row("Jet OLEDB:Database Password", "******")));
    // Exactly two matches: the "Connection string" row and the "Connection string (full)" row. The
    // "Jet OLEDB:Database Password" row puts ****** in its own cell with no '=', so it does not
    // count.
    EXPECT_EQ(page.count("Password=******"), 2);
}

TEST(DatabaseInfoText, MaskedConnectionString) {
    struct Case {
        const char* given;
        const char* shown;
    };
    // A password clause found under any key spelling or case keeps its key and loses its value. If
    // no password key is found, a Jet clause is appended, with no leading ';' on empty input.
    // Password and PWD are masked for other providers too, and no Jet clause is added there.
    const Case cases[] = {
        {"Data Source=/a.pmc", "Data Source=/a.pmc;Jet OLEDB:Database Password=******"},
        {"Data Source=/a.pmc;jet oledb:database password=x;Mode=1",
         "Data Source=/a.pmc;jet oledb:database password=******;Mode=1"},
        {"", "Jet OLEDB:Database Password=******"},
        {"Provider=PostgreSQL;Host=nas;Password=x;User ID=anna",
         "Provider=PostgreSQL;Host=nas;Password=******;User ID=anna"},
        {"Provider=PostgreSQL;PWD=x", "Provider=PostgreSQL;PWD=******"},
    };
    for (const Case& c : cases) EXPECT_EQ(MaskedConnectionString(c.given), c.shown) << c.given;
}

TEST_F(DatabaseInfo, ClosedConnectionShowsDisconnectedAndAnErrorVersion) {
    dm().MainADOConnection.Close();
    // Values come as label/value pairs, and State is always the first pair.
    const TInfoRows v = DatabaseInfoValues(dm(), QString());
    EXPECT_EQ(v.value(0), qMakePair(QString("State"), QString("Diconnected")));
    const auto version =
        std::find_if(v.begin(), v.end(), [](const auto& p) { return p.first == "Version"; });
    ASSERT_NE(version, v.end());
    EXPECT_EQ(version->second, "error");
}

}  // namespace
