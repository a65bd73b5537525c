/*
 * Checks the HTML list export against the ReportsFixture catalogue and its golden pages. It covers
 * BuildListFile and BuildListDocument, the per-record cell texts made from INFO values, and
 * stopping the build through the progress callback. It also covers how a charset is chosen and
 * text encoded in it, and the report file writer, which leaves no partial file.
 */
#include <gtest/gtest.h>

#include <QStringDecoder>

#include "reports/HtmlListExport.h"
#include "reports/HtmlUtils.h"
#include "reports/ReportsFixture.h"

using namespace pellmora;

namespace {

struct ListExport : test::ReportsFixture {
    // Every request has a fixed date and home site, so pages match the golden files byte for byte;
    // with keys unset, the whole catalogue is exported.
    TListExportRequest request(std::optional<QSet<QString>> keys = std::nullopt) {
        TListExportRequest r;
        r.keys = std::move(keys);
        r.date = "13.12.2026";
        r.homeSite = "https://pellmora.org/";
        return r;
    }
};

// The whole page: stored order, consecutive numbers over the written rows only,
// values encoded for HTML, characters Latin-1 lacks as references.
TEST_F(ListExport, WholeCatalogueLeavesOutPhantomsAndMatchesTheGoldenPage) {
    const std::optional<QByteArray> page = BuildListFile(dm(), request());
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, golden("list_all.htm", *page));
    // Ghost is the phantom record 2, which a whole-catalogue export leaves out.
    EXPECT_FALSE(page->contains("Ghost"));
    EXPECT_FALSE(page->contains("<script>"));
    EXPECT_TRUE(page->contains("Am\xE9lie &#8211; &#1046;"));
}

TEST_F(ListExport, KeyListWritesItsRecordsPhantomOrNot) {
    const std::optional<QByteArray> page = BuildListFile(dm(), request(QSet<QString>{"7", "2"}));
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, golden("list_keys.htm", *page));
}

TEST_F(ListExport, SelectionMatchingNoRecordStillMakesAWholePage) {
    // Key 99 matches nothing, yet the document still has its 15 lines, with the header row at
    // index 10 directly followed by the table end.
    const std::optional<QStringList> lines = BuildListDocument(dm(), request(QSet<QString>{"99"}));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 15);
    EXPECT_TRUE(lines->at(10).startsWith("<TR bgcolor=\"#CCCCCC\"><TH>No</TH>"));
    EXPECT_EQ(lines->at(11), "</TABLE>");
    EXPECT_EQ(lines->last(), "</BODY></HTML>");
}

TEST(ListExportCells, VideoAndAudioTextsFollowTheirConditions) {
    struct Case {
        const char* info;
        const char* video;
        const char* audio;
    };
    // The size needs both width and height: width alone gives ", 25 fps" with an empty codec slot,
    // and height alone gives nothing. The bit rate is divided by 1000 and truncated, so 127999
    // gives 127 and -1999 gives -1, while -1 itself and "12a" give no text. Keys match without
    // regard to case and the first one wins, so 64000 beats 1000.
    const Case cases[] = {
        {"Video_Codec_List=XviD\r\nV0_Width=640\r\nV0_Height=480\r\nV0_FrameRate=25",
         "XviD, 640x480, 25 fps", ""},
        {"V0_Width=640\r\nV0_FrameRate=25", ", 25 fps", ""},
        {"V0_Height=480", "", ""},
        {"Audio_Codec_List=MP3\r\nA0_SamplingRate_String=44 "
         "KHz\r\nA0_Channels=2\r\nA0_BitRate=128000",
         "", "MP3, 44 KHz, Channels=2, 128 Kbps"},
        {"A0_BitRate=127999", "", ", 127 Kbps"},
        {"A0_BitRate=-1", "", ""},
        {"A0_BitRate=12a", "", ""},
        {"A0_BitRate=-1999", "", ", -1 Kbps"},
        {"a0_bitrate=64000\r\nA0_BitRate=1000", "", ", 64 Kbps"},
        {"A0_Channels=\r\nA0_SamplingRate_String=", "", ""},
    };
    for (const Case& c : cases) {
        const TListInfoValues v = ListInfoValuesOf(c.info);
        EXPECT_EQ(ListVideoText(v), c.video) << c.info;
        EXPECT_EQ(ListAudioText(v), c.audio) << c.info;
    }
}

TEST(ListExportCells, ValuesAreEncodedAndRowsAlternate) {
    const TListInfoValues v = ListInfoValuesOf("FileSize_String=<1 KiB>");
    // Every value is HTML-encoded, and the three cells that have no value are still written.
    EXPECT_EQ(ListRecordLine(1, "a<b>&\"c\"", v),
              "<TR bgcolor=\"#FFFFEE\"><TD bgcolor=\"#CCCCCC\">1</TD>"
              "<TD>a&lt;b&gt;&amp;&quot;c&quot;</TD><TD></TD><TD></TD><TD></TD>"
              "<TD>&lt;1 KiB&gt;</TD></TR>");
    // Row 1 gets the #FFFFEE background and row 2 gets #EEFFFF.
    EXPECT_TRUE(ListRecordLine(2, "x", v).startsWith("<TR bgcolor=\"#EEFFFF\">"));
}

TEST_F(ListExport, StoppingEndsWithoutAPage) {
    conn().Execute("BEGIN");
    // 600 extra rows plus the five fixture records give a total of 605. The first progress call,
    // expected after 256 rows, returns false, and the build then yields no page.
    for (int i = 0; i < 600; ++i)
        conn().Execute("INSERT INTO MAIN_TABLE (NAME) VALUES (?)", {QString("R%1").arg(i)});
    conn().Execute("COMMIT");
    QList<qint64> seen;
    const auto stopAtOnce = [&](qint64 done, qint64 total) {
        seen << done << total;
        return false;
    };
    EXPECT_FALSE(BuildListFile(dm(), request(), stopAtOnce));
    EXPECT_EQ(seen, (QList<qint64>{256, 605}));
}

TEST(PageCharset, EachCharsetGetsItsBytesAndReferencesForTheRest) {
    struct Case {
        const char* charset;
        const char* usable;
        QByteArray bytes;
    };
    // "é", "Ж", "€" and a character outside the basic plane.
    const QString text = QString::fromUtf8("\xC3\xA9\xD0\x96\xE2\x82\xAC\xF0\x9F\x8E\xAC");
    // Latin-1 writes é as its own byte and the rest as decimal references; windows-1251 references
    // é instead. An unknown or empty name falls back to utf-8, while a known name keeps its case.
    const Case cases[] = {
        {"iso-8859-1", "iso-8859-1", "\xE9&#1046;&#8364;&#127916;"},
        {"ISO-8859-1", "ISO-8859-1", "\xE9&#1046;&#8364;&#127916;"},
        {"windows-1251", "windows-1251", "&#233;\xC6\x88&#127916;"},
        {"utf-8", "utf-8", text.toUtf8()},
        {"no-such-charset", "utf-8", text.toUtf8()},
        {"", "utf-8", text.toUtf8()},
    };
    for (const Case& c : cases) {
        const QString usable = UsableCharset(c.charset);
        EXPECT_EQ(usable, c.usable) << c.charset;
        EXPECT_EQ(EncodeText(text, usable), c.bytes) << c.charset;
    }
    // Lines are joined with CRLF, and the last line gets one too.
    EXPECT_EQ(EncodePage({"a", "b"}, "utf-8"), "a\r\nb\r\n");
}

TEST(ReportFile, AFailedWriteLeavesNeitherReportNorTemporary) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("gone/report.htm");
    QString why;
    // The parent folder is missing, so the write fails and why explains it; a folder given as the
    // target fails as well.
    EXPECT_FALSE(WriteReportFile(missing, "x", &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(WriteReportFile(dir.path(), "x", &why));
    const QString target = dir.filePath("report.htm");
    {
        TReportFile file(target);
        ASSERT_TRUE(file.write("half"));
        // Dropped without commit, as when the writing fails half way.
    }
    // A TReportFile dropped without commit leaves no file behind, hidden temporaries included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    ASSERT_TRUE(WriteReportFile(target, "whole"));
    EXPECT_EQ(test::readFile(target), "whole");
    // After a committed write, only the report itself is present.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.htm"});
}

}  // namespace
