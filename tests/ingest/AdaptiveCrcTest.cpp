/*
 * Checks the adaptive file fingerprint against CRC-32 values worked out here over the same sample,
 * for short, sampled, sparse and 10 GiB files, and against fixed values. Missing paths, folders,
 * pipes, devices and locked files must give -1. The file size, date, free space and temporary file
 * helpers are checked on a temporary folder. The size and duration texts are checked against
 * tables, the readable size in two locales.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "ingest/SizeText.h"
#include "ingest/adCRC.h"
#include "support/Fixtures.h"

using namespace pellmora;

namespace {

// Deterministic bytes that also shift every 251 bytes, so blocks taken at different offsets
// differ.
QByteArray pattern(qint64 n) {
    QByteArray b(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i) b[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return b;
}

// CRC-32 framing around Crc32Update: start from all ones and invert the result.
quint32 crcOf(const QByteArray& bytes) {
    return ~Crc32Update(0xFFFFFFFFu, bytes.constData(), bytes.size());
}

// The sample as the fingerprint is defined: 16 blocks at multiples of S div 16,
// the tail block when S is not a multiple of 16, then the last 1 KiB.
QByteArray sampleOf(const QByteArray& file) {
    // Below 131072 bytes the whole file is the sample. For S = 200001, d = 12500, so the blocks
    // start at 0, 12500, … 187500, mid(200000) adds the one tail byte, and the last 1024 bytes
    // follow, 17409 bytes in all.
    const qint64 s = file.size();
    if (s < 131072) return file;
    const qint64 d = s / 16;
    QByteArray out;
    for (int k = 0; k < 16; ++k) out += file.mid(k * d, 1024);
    out += file.mid(16 * d);
    out += file.right(1024);
    return out;
}

TEST(AdaptiveCrc, WorkedExamplesAndSampling) {
    QTemporaryDir dir;
    const QString abc = dir.filePath("abc");
    test::writeFile(abc, "abc");
    // A file under the sampling size is hashed whole. AdaptiveCrcOf gives the same value as a
    // signed int (0x352441C2 is 891568578), and the text form is that value in hex after $.
    EXPECT_EQ(ComputeAdaptiveCrc(abc).crc, 0x352441C2u);
    EXPECT_EQ(AdaptiveCrcOf(abc), 891568578);
    EXPECT_EQ(AdaptiveCrcText(AdaptiveCrcOf(abc)), "$352441C2");
    test::writeFile(dir.filePath("empty"), "");
    // An empty file gives size 0 and CRC 0, not -1.
    EXPECT_EQ(ComputeAdaptiveCrc(dir.filePath("empty")).size, 0);
    EXPECT_EQ(ComputeAdaptiveCrc(dir.filePath("empty")).crc, 0u);

    // Sizes on either side of 131072, plus one that is not a multiple of 16, each compared with
    // the sample built by sampleOf.
    for (qint64 size : {131071LL, 131072LL, 200001LL, 1000000LL}) {
        const QByteArray bytes = pattern(size);
        const QString f = dir.filePath(QString("f%1").arg(size));
        test::writeFile(f, bytes);
        const TAdaptiveCrc r = ComputeAdaptiveCrc(f);
        EXPECT_EQ(r.size, size);
        EXPECT_EQ(r.crc, crcOf(sampleOf(bytes))) << size;
    }
    // At 131072, d = 8192, so the sixteen blocks end at the file's end and the tail is empty: 17
    // KiB in all.
    EXPECT_EQ(sampleOf(pattern(131072)).size(), 16 * 1024 + 1024);
    EXPECT_EQ(sampleOf(pattern(200001)).size(), 16 * 1024 + 1 + 1024);
}

TEST(AdaptiveCrc, HugeSparseFileIsSampledWithSixtyFourBitPositions) {
    QTemporaryDir dir(QDir::currentPath() + "/sparse-XXXXXX");
    const QString f = dir.filePath("big.bin");
    // 10 GiB plus 7, so offsets pass the 32-bit range and S mod 16 is 7.
    const qint64 size = 10LL * 1024 * 1024 * 1024 + 7;
    {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(out.resize(size));
        // Marks inside two sampled blocks, beyond the 32-bit range.
        out.seek(15 * (size / 16) + 10);
        out.write("mark");
        out.seek(size - 3);
        out.write("end");
    }
    const TAdaptiveCrc r = ComputeAdaptiveCrc(f);
    EXPECT_EQ(r.size, size);
    QByteArray sample;
    const qint64 d = size / 16;
    for (int k = 0; k < 16; ++k) {
        QByteArray block(1024, '\0');
        if (k == 15) block.replace(10, 4, "mark");
        sample += block;
    }
    sample += QByteArray(4, '\0') + "end";  // the S mod 16 bytes at 16 * (S div 16)
    QByteArray last(1024, '\0');
    // The last 1024 bytes end with "end" at offsets 1021 to 1023.
    last.replace(1021, 3, "end");
    sample += last;
    // d * 16 + 7 equals the size, so the tail is the 7 bytes appended above: four zeros and "end".
    EXPECT_EQ(d * 16 + 7, size);
    EXPECT_EQ(r.crc, crcOf(sample));
}

// Pinned fingerprints: however the reads are issued, stored CRCs must not change.
TEST(AdaptiveCrc, SparseShortAndOrdinaryFilesKeepTheirCrc) {
    QTemporaryDir dir(QDir::currentPath() + "/crc-XXXXXX");
    struct Case {
        const char* name;
        qint64 size;
        qint64 holeFrom;  // bytes from here on are a hole (sparse), -1 for none
        quint32 crc;
    };
    // Each file is pattern bytes up to holeFrom, then extended to size by resize, leaving the rest
    // as zeros.
    const Case cases[] = {
        {"one byte", 1, -1, 0xD202EF8Du},
        {"short", 4097, -1, 0x18655DF0u},
        {"just below the sampling", 131071, -1, 0x8DBC2BC8u},
        {"first sampled", 131072, -1, 0x4FB48DBBu},
        {"odd tail", 3000017, -1, 0xC43D0291u},
        {"sparse after 70000", 64LL * 1024 * 1024 + 5, 70000, 0xE0C19C2Du},
        {"all hole", 300000, 0, 0xAC938D4Bu},
    };
    for (const Case& c : cases) {
        const QString f = dir.filePath(c.name);
        {
            QFile out(f);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(pattern(c.holeFrom < 0 ? c.size : c.holeFrom));
            ASSERT_TRUE(out.resize(c.size));
        }
        const TAdaptiveCrc r = ComputeAdaptiveCrc(f);
        EXPECT_EQ(r.size, c.size) << c.name;
        EXPECT_EQ(r.crc, c.crc) << c.name;
    }
}

TEST(AdaptiveCrc, WhatCannotBeFingerprinted) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    // A named pipe would block an ordinary read until a writer appears; it must give -1 instead.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString locked = dir.filePath("locked.avi");
    test::writeFile(locked, "being written");
    QProcess writer;
    // The external flock tool holds an exclusive lock on the file for 30 seconds, and the short
    // sleep lets it take the lock before the checks.
    writer.start("flock", {"-x", locked, "sleep", "30"});
    ASSERT_TRUE(writer.waitForStarted());
    QThread::msleep(300);
    for (const QString& p :
         {dir.filePath("missing"), dir.path(), fifo, QString("/dev/zero"), locked}) {
        const TAdaptiveCrc r = ComputeAdaptiveCrc(p);
        EXPECT_EQ(r.size, -1) << p.toStdString();
        EXPECT_EQ(AdaptiveCrcOf(p), -1);
    }
    // The lock holder is killed so the test does not wait out its 30 seconds.
    writer.kill();
    writer.waitForFinished();
}

TEST(FileUtilities, SizesDatesFreeSpaceTempFiles) {
    QTemporaryDir dir;
    const QString f = dir.filePath("a");
    test::writeFile(f, "12345");
    // The size starts at 77 so that a failing lookup can be seen to leave it unchanged.
    qint64 size = 77;
    EXPECT_TRUE(FileSizeOf(f, size));
    EXPECT_EQ(size, 5);
    size = 77;
    EXPECT_FALSE(FileSizeOf(dir.filePath("none"), size));
    EXPECT_EQ(size, 77);
    EXPECT_LT(qAbs(FileDateOf(f).secsTo(QDateTime::currentDateTime())), 5);
    // A folder and a missing path both give an invalid date.
    EXPECT_FALSE(FileDateOf(dir.path()).isValid());
    EXPECT_FALSE(FileDateOf(dir.filePath("none")).isValid());
    // Free space is asked for a path whose folders do not exist yet and must still be positive.
    EXPECT_GT(FreeSpaceOf(dir.filePath("not/yet/file.avi")), 0);
    const QString t = NewTempFileName();
    // The name starts with tmp and the file already exists, so the test removes it.
    EXPECT_TRUE(QFileInfo(t).fileName().startsWith("tmp"));
    EXPECT_TRUE(QFile::exists(t));
    QFile::remove(t);
}

TEST(SizeTexts, UnitsAndRemainders) {
    const struct {
        qint64 bytes;
        const char* shortText;
        const char* longText;
    } cases[] = {
        {0, "0 b", "0 B"},
        {-1, "-1 b", "-1 B"},
        {-5000, "-5000 b", "-5000 B"},
        {1023, "1023 b", "1023 B"},
        {1024, "1 Kb", "1,000 KB"},
        {1536, "1 Kb", "1,512 KB"},
        {1048575, "1023 Kb", "1023,1023 KB"},
        {1048576, "1 Mb", "1,000 MB"},
        {1500000000, "1 Gb", "1,406 GB"},
        {1099511627776, "1 Tb", "1,000 TB"},
        {1099511627776LL * 3000, "3000 Tb", "3000,000 TB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSizeShort(c.bytes), c.shortText) << c.bytes;
        EXPECT_EQ(FormatSizeLong(c.bytes), c.longText) << c.bytes;
    }
}

TEST(SizeTexts, ReadableOnesHaveOneDecimalInTheLocalesWay) {
    const struct {
        qint64 bytes;
        const char* text;
        const char* german;
    } cases[] = {
        {-1, "-1 B", "-1 B"},
        {700, "700 B", "700 B"},
        {1024, "1.0 KB", "1,0 KB"},
        {59623, "58.2 KB", "58,2 KB"},
        {1048575, "1.0 MB", "1,0 MB"},
        {1500000000, "1.4 GB", "1,4 GB"},
        {1099511627776LL * 3000, "3000.0 TB", "3000,0 TB"},
    };
    // The default locale is switched for each case and restored afterwards, so later tests format
    // in the locale they started with.
    const QLocale before;
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(FormatSizeReadable(c.bytes), c.text) << c.bytes;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(FormatSizeReadable(c.bytes), c.german) << c.bytes;
    }
    QLocale::setDefault(before);
    // The long text keeps its remainder in the next smaller unit.
    EXPECT_EQ(FormatSizeLong(59623), "58,231 KB");
}

TEST(DurationTexts, EveryStyle) {
    const struct {
        int style;
        qint64 seconds;
        const char* text;
    } cases[] = {
        {0, 3908, "1h 05m 08s"}, {0, 308, "05m 08s"},  {0, 59, "00m 59s"},    {1, 3908, "1h 5m 8s"},
        {1, 308, "5m 8s"},       {2, 3908, "1:05:08"}, {2, 308, "05:08"},     {2, 59, "00:59"},
        {3, 3908, "01:05:08"},   {3, 308, "05:08"},    {4, 3908, "65' 08\""}, {4, 308, "05' 08\""},
        {4, 59, "00' 59\""},     {7, 3908, "3908"},    {-1, 308, "308"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds, c.style), c.text) << c.style;
}

}  // namespace
