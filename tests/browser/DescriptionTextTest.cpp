/*
 * Checks the text DescriptionText builds for a catalogue record. The text is "\r"-separated: a
 * "General" heading, tab-indented fields, an optional "Location" section, and fixed error texts.
 * The fixture opens a new configured catalogue. add() inserts a record named "Film" with extra
 * columns and returns its number as text, and genreName reads a genre's text for the expected
 * strings. The last test gives DescriptionText TVolumes built from mount table text and a fixed
 * probe, so a file on a remembered volume that is not mounted gets an "Offline" line.
 */
#include <gtest/gtest.h>

#include "browser/RecordDescription.h"
#include "catalogue/CatalogueVolumes.h"
#include "support/CatalogueFixture.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

struct Description : CatalogueFixture {
    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
    }
    // A record with NAME "Film" and the given columns.
    QString add(const QVariantMap& columns) {
        QStringList names{"NAME"};
        QStringList marks{"?"};
        QVariantList values{"Film"};
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            names << it.key();
            marks << "?";
            values << it.value();
        }
        conn().Execute(
            "INSERT INTO MAIN_TABLE (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")",
            values);
        return conn().ScalarValue("SELECT max(N) FROM MAIN_TABLE").toString();
    }
    QString genreName(int id) {
        return conn()
            .ScalarValue("SELECT GENRE_STR FROM GENRE_TABLE WHERE N_GENRE = ?", {id})
            .toString();
    }
};

TEST_F(Description, TextsOfRecords) {
    // A record without GENRE_ID is expected to show genre 0's text.
    const QString g0 = genreName(0);
    const QString g2 = genreName(2);
    ASSERT_FALSE(g2.isEmpty());
    // INFO holds "key=value" lines ending in CR LF. Duration, video size and audio channels are
    // read from them.
    const QString info =
        "Version=23.04\r\nPlayTime_String1=2mn 3s\r\nV0_Width=640\r\nV0_Height=480\r\n"
        "A0_Channels=2\r\n";
    struct Case {
        const char* what;
        QVariantMap columns;
        QString text;
    };
    const QList<Case> cases = {
        {"bare record",
         {},
         "General\r\tName: <Film>\r\tCategory: <uncategorised>\r\tGenre: <" + g0 +
             ">\r\tRating: (0)\r\tTags: None\r"},
        {"everything",
         {{"PHANTOM", 1},
          {"ORIGINAL_NAME", "Le Film"},
          {"FILESIZE", "1536"},
          {"INFO", info},
          {"CATEGORY", "Home"},
          {"GENRE_ID", 2},
          {"RATING", 4},
          {"TAGS", "Drama\r\nAction\r\n"},
          {"ISON_HDD", 1},
          {"HDD_FULLNAME", "/films/a.avi"},
          {"ISON_FTP", 1},
          {"FTP_URL", "ftp://host/a.avi"}},
         "General (PHANTOM)\r\tName: <Film>\r\tTitle: <Le Film>\r\tFile size: 1.5 KB (1536 "
         "B)\r\tDuration: 2mn 3s\r\tVideo Size: 640x480\r\tAudio chanels: 2\r\tCategory: "
         "Home\r\tGenre: <" +
             g2 +
             ">\r\tRating: (4)\r\tTags: <Drama, Action>\r"
             "Location\r\t/films/a.avi\r\tftp://host/a.avi\r"},
        {"zero size, unknown genre, tags of CR LF only",
         {{"FILESIZE", "0"}, {"GENRE_ID", 9999}, {"TAGS", "\r\n"}},
         "General\r\tName: <Film>\r\tFile size: 0 B (0 B)\r\tCategory: "
         "<uncategorised>\r\tRating: (0)\r\tTags: None\r"},
        {"size not a number, width without height",
         {{"FILESIZE", "12 MB"}, {"INFO", "V0_Width=640\r\nA0_Channels=\r\n"}},
         "General\r\tName: <Film>\r\tCategory: <uncategorised>\r\tGenre: <" + g0 +
             ">\r\tRating: (0)\r\tTags: None\r"},
        {"disc and network, disc first; LF-only tags",
         {{"ISON_LOCALNET", 1},
          {"LOCALNET_URL", "//server/a.avi"},
          {"ISON_CD", 1},
          {"CD_FILENAME", "/media/cd/a.avi"},
          {"TAGS", "Old\nStyle\n"}},
         "General\r\tName: <Film>\r\tCategory: <uncategorised>\r\tGenre: <" + g0 +
             ">\r\tRating: (0)\r\tTags: <Old, Style>\r"
             "Location\r\t/media/cd/a.avi\r\t//server/a.avi\r"},
    };
    // Each case adds its own record, so the numbers never collide.
    for (const Case& c : cases) {
        const QString n = add(c.columns);
        EXPECT_EQ(DescriptionText(dm(), n), c.text) << c.what;
    }
    EXPECT_EQ(DescriptionText(dm(), "987654"), "Errors\r\tRecord not found!");
    // The third argument replaces "<uncategorised>". section picks the third "\r"-separated part:
    // heading, Name, Category.
    EXPECT_EQ(DescriptionText(dm(), add({}), "<ohne>").section('\r', 2, 2), "\tCategory: <ohne>");
}

TEST_F(Description, LongTextIsCut) {
    // A 70000-character title forces the text past kDescriptionMaxChars, and the text is cut to
    // exactly that length.
    const QString n = add({{"ORIGINAL_NAME", QString(70000, QChar('a'))}});
    const QString text = DescriptionText(dm(), n);
    EXPECT_EQ(text.size(), kDescriptionMaxChars);
    EXPECT_TRUE(text.startsWith("General\r\tName: <Film>\r\tTitle: <aaa"));
}

TEST_F(Description, FailureGivesErrorText) {
    // A rating that is not a number makes the read fail. A closed connection gives the same error
    // text.
    const QString n = add({{"RATING", "not a number"}});
    EXPECT_EQ(DescriptionText(dm(), n), "Errors\r\tCan't retrieve info!");
    dm().MainADOConnection.Close();
    EXPECT_EQ(DescriptionText(dm(), n), "Errors\r\tCan't retrieve info!");
}

}  // namespace

namespace {

TEST_F(Description, AFileOnAVolumeThatIsNotPluggedInIsMarkedOffline) {
    VolumeRoots roots;
    roots.byUuidDir = roots.byLabelDir = QString();
    roots.probe = [](const QString&) -> QHash<QString, QByteArray> {
        return {{"UUID", "u-3"}, {"LABEL", "Archive-3"}, {"TYPE", "ext4"}};
    };
    // "away" is built from an empty mount table, so nothing is mounted. "here" has one line
    // mounting /dev/sdb1 at /media/a. Both probe the device as u-3 / Archive-3.
    const TVolumes away(QString(), roots);
    const TVolumes here("1 0 8:17 / /media/a rw - ext4 /dev/sdb1 rw\n", roots);
    const QString n = add({{"ISON_HDD", 1}, {"HDD_FULLNAME", "/media/a/films/a.avi"}});
    const QString unknown = add({{"ISON_HDD", 1}, {"HDD_FULLNAME", "/elsewhere/b.avi"}});
    VolumeIdentity v;
    v.uuid = "u-3";
    v.label = "Archive-3";
    v.mountPoint = "/media/a";
    // Links record n to volume u-3 with a path relative to its mount point. The other record is
    // never remembered.
    ASSERT_TRUE(cataloguevolumes::Remember(conn(), n.toLongLong(), {v, "films/a.avi"},
                                           QDateTime::currentDateTime()));

    const QString location = "Location\r\t/media/a/films/a.avi\r";
    EXPECT_TRUE(
        DescriptionText(dm(), n, "<u>", &away).endsWith(location + "\tOffline: Archive-3\r"));
    EXPECT_TRUE(DescriptionText(dm(), n, "<u>", &here).endsWith(location));
    EXPECT_TRUE(DescriptionText(dm(), n).endsWith(location));
    EXPECT_TRUE(DescriptionText(dm(), unknown, "<u>", &away).endsWith("\t/elsewhere/b.avi\r"));
    // The catalogue's own name for the volume is the one shown.
    ASSERT_TRUE(cataloguevolumes::Rename(conn(), "u-3", "Shelf 3"));
    // After Rename, the catalogue's own name replaces the volume label.
    EXPECT_TRUE(DescriptionText(dm(), n, "<u>", &away).endsWith("\tOffline: Shelf 3\r"));
}

}  // namespace
