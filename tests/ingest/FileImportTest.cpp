/*
 * Tests importing one media file into a catalogue record, and the helpers behind the file prompt.
 * DeriveRecordName turns a file name into a record name, and TFileImporter fills the current row
 * of the main table from a path. The fixture opens a configured catalogue and makes two folders in
 * a temporary directory. It registers them with fake volumes as a CIFS share and an ISO 9660 disc,
 * so the importer sorts paths by the folder they sit in. Each import appends a row, runs the
 * importer, then posts or cancels the row by its result; the checks read fields of the row left
 * current.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include "ingest/FileImport.h"
#include "ingest/MediaInfoDll6.h"
#include "ingest/adCRC.h"
#include "support/CatalogueFixture.h"
#include "support/FakeVolumes.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// A small AVI under the test data directory; every copy of it gives the file size and info lines
// expected below.
const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";

// The last extension is dropped and each underscore becomes a space. So "Film_.avi" gives "Film ",
// and " Spaced _x.mpg" keeps its leading space and ends with two spaces in a row. A name that is
// only an extension gives an empty name, and a name with no dot is kept whole.
TEST(DeriveRecordName, Table) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"My_Film.avi", "My Film"}, {"a.b.avi", "a.b"},     {".avi", ""},
        {"noext", "noext"},         {"Film_.avi", "Film "}, {" Spaced _x.mpg", " Spaced  x"}};
    // Streaming the input names the failing case in the report.
    for (const auto& c : cases) EXPECT_EQ(DeriveRecordName(c.in), c.out) << c.in;
}

// volumes starts default-built and is replaced in SetUp before the importer is made, so the
// importer is built with the fake mount table.
struct FileImport : CatalogueFixture {
    QTemporaryDir media;
    TVolumes volumes = TVolumes();
    std::unique_ptr<TFileImporter> importer;
    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
        QDir(media.path()).mkpath("net");
        QDir(media.path()).mkpath("cd");
        volumes =
            test::fakeVolumes({{media.filePath("net"), "cifs"}, {media.filePath("cd"), "iso9660"}});
        importer = std::make_unique<TFileImporter>(app->config, prompter, volumes);
        app->config.ImportCategory = "Holidays";
    }
    // Appends a row, fills it from path and posts it when the step succeeded.
    bool importNew(const QString& path) {
        // Reopening first gives each call freshly opened tables; after Post the appended row stays
        // current, which is what field() then reads.
        dm().ReopenCatalogueTables();
        dm().MainTable.Append();
        // A false result cancels the appended row, so a failed import leaves no record behind.
        const bool ok = importer->ImportFileIntoRecord(dm().MainTable, path);
        if (ok)
            dm().MainTable.Post();
        else
            dm().MainTable.Cancel();
        return ok;
    }
    TDbField field(const char* name) { return dm().MainTable.FieldByName(name); }
};

TEST_F(FileImport, FileOnAFixedDisk) {
    const QString path = media.filePath("The_Big_Day.avi");
    ASSERT_TRUE(QFile::copy(kClip, path));
    ASSERT_TRUE(importNew(path));
    EXPECT_EQ(field("NAME").AsString(), "The Big Day");
    // ALTNAMES keeps the original file name, each name ended by CRLF.
    EXPECT_EQ(field("ALTNAMES").AsString(), "The_Big_Day.avi\r\n");
    EXPECT_EQ(field("CATEGORY").AsString(), "Holidays");
    EXPECT_TRUE(field("ISON_HDD").AsBoolean());
    EXPECT_EQ(field("HDD_FULLNAME").AsString(), path);
    EXPECT_EQ(field("FILESIZE").AsString(), "15222");
    // The stored CRC must match one computed on its own from the same path, and must not be the -1
    // that the second import below keeps.
    EXPECT_EQ(field("ADAPTIVE_CRC").AsInteger(), AdaptiveCrcOf(path));
    EXPECT_NE(field("ADAPTIVE_CRC").AsInteger(), -1);
    const QString info = field("INFO").AsString();
    // INFO holds one CRLF-ended line per fact read from the clip; InfoValueOf looks one fact up by
    // its key.
    EXPECT_EQ(info.count("\r\n"), 109);
    EXPECT_TRUE(info.endsWith("\r\n"));
    EXPECT_EQ(InfoValueOf("V0_Width", info), "64");
    EXPECT_EQ(field("MOVIE_CREATE_DATE").AsString(),
              FileDateOf(path).toString("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(field("LAST_IMPORTED").AsBoolean());
    // A file on a fixed disk raises no prompt at all.
    EXPECT_TRUE(prompter.messages.isEmpty());

    // Assigning a second file keeps the old alternative names below the new one.
    const QString second = media.filePath("Other_Cut.avi");
    ASSERT_TRUE(QFile::copy(kClip, second));
    // Editing the existing row: with AutoCalcAdaptiveCrc off and the CRC preset to -1, the import
    // must leave the CRC as it is.
    dm().MainTable.Edit();
    app->config.AutoCalcAdaptiveCrc = false;
    dm().MainTable.FieldByName("ADAPTIVE_CRC").SetAsInteger(-1);
    ASSERT_TRUE(importer->ImportFileIntoRecord(dm().MainTable, second));
    dm().MainTable.Post();
    // The new file name is put in front of the names already stored.
    EXPECT_EQ(field("ALTNAMES").AsString(), "Other_Cut.avi\r\nThe_Big_Day.avi\r\n");
    EXPECT_EQ(field("NAME").AsString(), "Other Cut");
    EXPECT_EQ(field("ADAPTIVE_CRC").AsInteger(), -1);
}

// Facts read ahead of the store must give the record a serial import gives, also
// when the file changed in between.
TEST_F(FileImport, FactsReadEarlierAreUsedOnlyWhileTheFileIsUnchanged) {
    // Each case changes the file between reading its facts early and storing them. The import fed
    // the early facts must match a plain serial import of the same path, in both its result and
    // its stored size, info and CRC.
    const struct {
        const char* name;
        std::function<void(const QString&)> change;
    } cases[] = {
        {"unchanged", [](const QString&) {}},
        {"grown",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write(QByteArray(5000, 'g'));
         }},
        {"same size, new bytes",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Overwriting the last four bytes keeps the size, so only the content and the time
             // differ.
             f.seek(f.size() - 4);
             f.write("zzzz");
             f.close();
             // A new time the way a copy tool sets it, past the clock's granularity.
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.setFileTime(QDateTime::currentDateTime().addSecs(10),
                           QFileDevice::FileModificationTime);
         }},
        {"replaced",
         [](const QString& p) {
             QFile::remove(p);
             ASSERT_TRUE(QFile::copy(PELLMORA_TEST_DIR "/ingest/media/clip_2audio.mkv", p));
         }},
        {"vanished", [](const QString& p) { QFile::remove(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = media.filePath(QString(c.name).replace(' ', '_') + ".avi");
        ASSERT_TRUE(QFile::copy(kClip, path));
        std::optional<TFileFacts> early = GatherFileFacts(path, true);
        // The early facts must include the info size, or the comparison would not cover info read
        // ahead.
        ASSERT_TRUE(early->infoSize.has_value());
        c.change(path);

        dm().ReopenCatalogueTables();
        dm().MainTable.Append();
        const bool ahead = importer->ImportFileIntoRecord(dm().MainTable, path, early);
        // The fields are read before Cancel discards the row.
        const QStringList got = {field("FILESIZE").AsString(), field("INFO").AsString(),
                                 field("ADAPTIVE_CRC").AsString()};
        dm().MainTable.Cancel();
        const bool serial = importNew(path);
        EXPECT_EQ(ahead, serial);
        if (!serial) continue;
        EXPECT_EQ(got, QStringList({field("FILESIZE").AsString(), field("INFO").AsString(),
                                    field("ADAPTIVE_CRC").AsString()}));
    }
}

// The FTP path gets a name and flag but no category or info, and exactly one warning.
TEST_F(FileImport, FtpHttpNetworkAndDisc) {
    ASSERT_TRUE(importNew("FTP://server/films/Some_Film.mpg"));
    EXPECT_EQ(field("NAME").AsString(), "Some Film");
    EXPECT_TRUE(field("ISON_FTP").AsBoolean());
    EXPECT_TRUE(field("CATEGORY").IsNull());
    EXPECT_TRUE(field("INFO").IsNull());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text,
              "The file is on FTP drive,\rit is imposible to retrieve info about media file.");
    EXPECT_EQ(prompter.messages[0].caption, "Notification...");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Warning);

    const qint64 before = conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toLongLong();
    dm().ReopenCatalogueTables();
    dm().MainTable.Append();
    // An http path still returns true but writes no field, shows an error and adds no row.
    EXPECT_TRUE(importer->ImportFileIntoRecord(dm().MainTable, "http://site/a.avi"));
    EXPECT_TRUE(dm().MainTable.FieldByName("NAME").IsNull());  // nothing written
    dm().MainTable.Cancel();
    EXPECT_EQ(prompter.messages.last().icon, MsgIcon::Error);
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toLongLong(), before);

    const QString net = media.filePath("net/Shared.avi");
    ASSERT_TRUE(QFile::copy(kClip, net));
    // The prompter's queued answer No declines the info question, so INFO stays empty while the
    // file date is still read.
    prompter.answers = {Answer::No};
    ASSERT_TRUE(importNew(net));
    EXPECT_EQ(prompter.messages.last().text,
              "This file is on local network\r\"" + net +
                  "\",\rshould I retrieve info about this file,\rthis can take some time "
                  "(connection must be open!)?");
    EXPECT_EQ(prompter.messages.last().caption, "Question...");
    EXPECT_TRUE(field("ISON_LOCALNET").AsBoolean());
    EXPECT_EQ(field("LOCALNET_URL").AsString(), net);
    EXPECT_TRUE(field("INFO").IsNull());
    EXPECT_TRUE(field("MOVIE_CREATE_DATE").AsDateTime().isValid());

    // With the question off, no prompt is shown and the network file's size is read directly.
    app->config.LocalNetInfoRetrieveQuestion = false;
    const int shown = prompter.messages.size();
    ASSERT_TRUE(importNew(net));
    EXPECT_EQ(prompter.messages.size(), shown);
    EXPECT_EQ(field("FILESIZE").AsString(), "15222");

    const QString disc = media.filePath("cd/Disc_Film.avi");
    ASSERT_TRUE(QFile::copy(kClip, disc));
    ASSERT_TRUE(importNew(disc));
    // A file inside the disc folder is stored as on CD, not on the hard disk.
    EXPECT_TRUE(field("ISON_CD").AsBoolean());
    EXPECT_EQ(field("CD_FILENAME").AsString(), disc);
    EXPECT_FALSE(field("ISON_HDD").AsBoolean());
}

// Goes through dm().AddRecord with the application's real volumes instead of the fake ones. A
// folder, a FIFO, a device and a missing path must each be refused without adding a row.
TEST_F(FileImport, HostileFilesThroughAddRecord) {
    // The program's own importer, on the real mount table.
    const QString fifo = media.filePath("pipe.avi");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString empty = media.filePath("empty.avi");
    test::writeFile(empty, "");
    EXPECT_FALSE(dm().AddRecord(media.path(), true));
    EXPECT_FALSE(dm().AddRecord(fifo, true));
    EXPECT_FALSE(dm().AddRecord("/dev/null", true));
    EXPECT_FALSE(dm().AddRecord(media.filePath("vanished.avi"), true));
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 0);
    // An empty file is still a file: the library gives it a size of 0.
    if (app->volumes.DriveTypeOf(media.path()) == DRIVE_FIXED) {
        EXPECT_TRUE(dm().AddRecord(empty, true));
        EXPECT_EQ(conn().ScalarValue("SELECT FILESIZE FROM MAIN_TABLE").toString(), "0");
    }
}

// ImportFileFilters yields label and pattern pairs, the first built from DefMediaTypes.
// SelectFileStartFolder keeps a folder on a local disk but falls back to the program folder for a
// network volume or an empty path.
TEST(PathPrompt, FiltersStartFolderAndMasks) {
    QTemporaryDir dir;
    AppPaths paths = AppPaths::portable(dir.path());
    TIniConfig config(dir.filePath("p.ini"), paths);
    config.DefMediaTypes = "*.avi;*.mkv";
    const auto filters = ImportFileFilters(config);
    ASSERT_EQ(filters.size(), 5);
    EXPECT_EQ(filters[0].first, "Default media (*.avi;*.mkv)");
    EXPECT_EQ(filters[0].second, "*.avi;*.mkv");
    EXPECT_EQ(filters[1].first, "All video files");
    EXPECT_EQ(filters[2].second, "*.mpg;*.mpeg;*.mpe;*.avi");
    EXPECT_EQ(filters[4].first, "All files (*.*)");

    QDir(dir.path()).mkpath("net");
    const TVolumes volumes = test::fakeVolumes({{dir.filePath("net"), "nfs"}});
    EXPECT_EQ(SelectFileStartFolder(dir.path(), "/prog/", volumes), dir.path());
    EXPECT_EQ(SelectFileStartFolder(dir.filePath("net"), "/prog/", volumes), "/prog/");
    EXPECT_EQ(SelectFileStartFolder("", "/prog/", volumes), "/prog/");

    const QStringList masks = ImportMaskSuggestions();
    // The suggestions list is compared by size and by fixed positions, so any entry added or moved
    // shifts these checks.
    EXPECT_EQ(masks.size(), 31);
    EXPECT_EQ(masks.first(), "*.*");
    EXPECT_EQ(masks[19], "*.rmv");
    EXPECT_EQ(masks.last(), "*.ogv");
    // Current container types must appear both in the mask suggestions and in the "All video
    // files" filter.
    for (const char* today : {"*.mp4", "*.mkv", "*.webm", "*.m2ts", "*.3gp"}) {
        EXPECT_TRUE(masks.contains(today)) << today;
        EXPECT_TRUE(filters[1].second.split(';').contains(today)) << today;
    }
    // A new configuration offers today's containers; a stored value is kept as it is.
    TIniConfig fresh(dir.filePath("fresh.ini"), paths);
    EXPECT_TRUE(fresh.DefMediaTypes.startsWith("*.mpg;*.mpeg;"));
    EXPECT_TRUE(
        fresh.DefMediaTypes.endsWith(";*.mp4;*.m4v;*.mkv;*.webm;*.ts;*.m2ts;*.mts;*.wmv;"
                                     "*.flv;*.3gp;*.ogv"));
    {
        QFile ini(dir.filePath("stored.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Import]\r\nDefMediaTypes=*.avi;*.mpg\r\n");
    }
    TIniConfig stored(dir.filePath("stored.ini"), paths);
    // Load is needed for the stored value to replace the default a new configuration starts with.
    stored.Load();
    EXPECT_EQ(stored.DefMediaTypes, "*.avi;*.mpg");
}

}  // namespace
