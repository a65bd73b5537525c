/*
 * Exercises the media information reader against sample clips kept in the test data folder. It
 * checks the key=value lines the reader produces, the lookup of one value in such text, the inputs
 * refused before the library is asked, and the HTML report shown through a scripted prompter. Line
 * counts and indexes pin the layout: a general block, then one block for each video stream and
 * each audio stream.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "ingest/MediaInfoDll6.h"
#include "support/Fixtures.h"
#include "support/ScriptedPrompter.h"

using namespace pellmora;

namespace {

const QString kMedia = PELLMORA_TEST_DIR "/ingest/media/";

// Fails the current test, naming the path, when ReadMediaInfo gives no value, and returns whatever
// lines it filled.
QStringList infoOf(const QString& path) {
    QStringList lines;
    EXPECT_TRUE(ReadMediaInfo(path, lines).has_value()) << path.toStdString();
    return lines;
}

TEST(MediaInfo, LinesOfAVideoWithOneAudioStream) {
    QTemporaryDir dir;
    // Spaces and non-ASCII letters in the name must reach the library intact.
    const QString clip = dir.filePath("Größe Film_1.avi");
    ASSERT_TRUE(QFile::copy(kMedia + "clip_av.avi", clip));
    const QStringList lines = infoOf(clip);
    // The layout is 56 general lines (indexes 0 to 55, ending at "Other="), then 27 for the video
    // stream from index 56, then 26 for the audio stream from index 83, which makes 109.
    ASSERT_EQ(lines.size(), 109);
    EXPECT_TRUE(lines[0].startsWith("Version="));
    EXPECT_FALSE(lines[0].contains(" - "));
    EXPECT_EQ(lines[1], "VideoCount=1");
    EXPECT_EQ(lines[2], "AudioCount=1");
    EXPECT_EQ(lines[6], "CompleteName=" + clip);
    EXPECT_EQ(lines[9], "FileSize=15222");
    EXPECT_TRUE(lines[20].startsWith("OveralBitRate="));
    EXPECT_NE(lines[20], "OveralBitRate=");  // asked under its current name
    EXPECT_EQ(lines[55], "Other=");
    EXPECT_EQ(lines[56], "V0_ID=0");
    EXPECT_EQ(lines[57], "V0_Stream=Video");
    // Rejoined with CRLF so InfoValueOf can search it; key matching ignores letter case.
    const QString info = lines.join("\r\n") + "\r\n";
    EXPECT_EQ(InfoValueOf("v0_width", info), "64");
    EXPECT_EQ(InfoValueOf("V0_Height", info), "48");
    EXPECT_EQ(InfoValueOf("V0_Codec", info), "MPEG-4 Visual");
    EXPECT_EQ(InfoValueOf("A0_Channels", info), "1");
    EXPECT_EQ(InfoValueOf("A0_Channels_String", info), "1 channel");
    EXPECT_EQ(InfoValueOf("PlayTime", info), "1008");
    EXPECT_FALSE(InfoValueOf("PlayTime_String1", info).isEmpty());
    EXPECT_TRUE(lines[83].startsWith("A0_ID="));
    EXPECT_TRUE(lines[101].startsWith("A0_Video0_Delay="));
}

TEST(MediaInfo, TwoAudioStreamsAndNoStreams) {
    const QStringList two = infoOf(kMedia + "clip_2audio.mkv");
    // The same layout with two audio blocks of 26 lines each: A0 starts at 83 and A1 at 83 + 26 =
    // 109.
    ASSERT_EQ(two.size(), 1 + 55 + 27 + 2 * 26);
    EXPECT_TRUE(two[83].startsWith("A0_ID="));
    EXPECT_TRUE(two[109].startsWith("A1_ID="));
    EXPECT_TRUE(two[127].startsWith("A1_Video0_Delay="));

    QTemporaryDir dir;
    test::writeFile(dir.filePath("notes.txt"), "just text\n");
    const QStringList text = infoOf(dir.filePath("notes.txt"));
    // A file with no streams gives only the 56 general lines.
    ASSERT_EQ(text.size(), 56);
    EXPECT_EQ(text[9], "FileSize=10");
}

TEST(MediaInfo, WhatTheLibraryIsNotAskedAbout) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.avi");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList lines{"untouched"};
    // A FIFO, a device, a directory and a missing file each give no value, an empty path gives -1,
    // and lines keeps its old content every time.
    EXPECT_FALSE(ReadMediaInfo(fifo, lines).has_value());  // returns at once
    EXPECT_FALSE(ReadMediaInfo("/dev/zero", lines).has_value());
    EXPECT_FALSE(ReadMediaInfo(dir.path(), lines).has_value());
    EXPECT_FALSE(ReadMediaInfo(dir.filePath("missing.avi"), lines).has_value());
    EXPECT_EQ(ReadMediaInfo(QString(), lines), -1);
    EXPECT_EQ(lines, QStringList({"untouched"}));
}

TEST(MediaInfo, LookupRules) {
    // Lines may end in CRLF, LF or CR, and key matching ignores case; a line without '=' gives an
    // empty value, only the first '=' splits key from value, and an empty key finds the line that
    // starts with '='.
    const QString info = "A=1\r\nb=2\nB=3\rC\r\n=x\r\nD==y\r\n";
    EXPECT_EQ(InfoValueOf("a", info), "1");
    EXPECT_EQ(InfoValueOf("B", info), "2");  // the first of two
    EXPECT_EQ(InfoValueOf("C", info), "");
    EXPECT_EQ(InfoValueOf("D", info), "=y");
    EXPECT_EQ(InfoValueOf("", info), "x");
    EXPECT_EQ(InfoValueOf("A", ""), "");
}

TEST(MediaInfo, LibraryTextsAndReport) {
    // The first text names the library and the second is not empty.
    const auto texts = ReadLibraryTexts();
    EXPECT_TRUE(texts.first.startsWith("MediaInfoLib"));
    EXPECT_FALSE(texts.second.isEmpty());

    test::ScriptedPrompter prompter;
    // A missing file shows no report, while a real clip is written to one temporary file whose
    // name starts with "exp", shown, and then removed.
    ShowMediaReport(prompter, kMedia + "missing.avi");
    EXPECT_TRUE(prompter.htmlFiles.isEmpty());
    ShowMediaReport(prompter, kMedia + "clip_av.avi");
    ASSERT_EQ(prompter.htmlFiles.size(), 1);
    EXPECT_TRUE(QFileInfo(prompter.htmlFiles[0]).fileName().startsWith("exp"));
    EXPECT_TRUE(prompter.htmlTexts[0].contains("MPEG-4 Visual"));
    EXPECT_TRUE(prompter.htmlTexts[0].endsWith("\r\n"));
    EXPECT_FALSE(QFile::exists(prompter.htmlFiles[0]));  // removed after the window closed
}

}  // namespace
