#include <gtest/gtest.h>

#include "net/CodecList.h"

using namespace pellmora;

TEST(FtpToolsCodecList, SplitsLinesIntoTheFirstColumns) {
    struct Case {
        QString line;
        TCodecRow row;
    };
    const Case cases[] = {
        {"XVID", {"XVID", "", "", ""}},
        {"XVID;MPEG-4", {"XVID", "", "", ""}},  // two fields: the ID only
        {"XVID;MPEG-4;Xvid", {"XVID", "MPEG-4", "", ""}},
        {"XVID;MPEG-4;Xvid;http://www.xvid.org", {"XVID", "MPEG-4", "Xvid", "http://www.xvid.org"}},
        {"A;B;C;D;E", {"A", "B", "C", "D;E"}},
        {";;;", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        const QList<TCodecRow> rows = SplitCodecList(c.line);
        ASSERT_EQ(rows.size(), 1) << c.line.toStdString();
        EXPECT_EQ(rows[0], c.row) << c.line.toStdString();
    }
    // One row a line, whatever ends the lines; the last line's end makes no row.
    EXPECT_EQ(SplitCodecList("A;B;C;D\r\nE\nF;G;H\r\n").size(), 3);
    EXPECT_TRUE(SplitCodecList("").isEmpty());
}

TEST(FtpToolsCodecList, CaptionCutsTheVersionBeforeItsAddress) {
    const QPair<QString, QString> cases[] = {
        {"MediaInfoLib - v23.04 - http://mediaarea.net", "Codecs [MediaInfoLib - v23.04]"},
        {"MediaInfoLib - v23.04", "Codecs [MediaInfoLib - v23.04]"},
        {"http://x", "Codecs []"},
        {"", "Codecs []"},
    };
    for (const auto& [version, caption] : cases) EXPECT_EQ(CodecsCaption(version), caption);
}
