/*
 * Tests the worker that copies or moves one file: first the block-size and percent arithmetic it
 * uses, then whole runs driven on the test thread, on a thread of their own, and in re-launched
 * child processes of this same binary. Each worker is wired to a scripted prompter and overwrite
 * asker that record messages and questions and hand back preset answers; answer 1 overwrites and 2
 * continues a shorter destination. Limits that would harm the test process itself (a file-size
 * limit, a kill, a dropped user) run in a child, and the parent then checks what it left on disk.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fileops/CopyFileThread.h"
#include "fileops/FileOpsSupport.h"
#include "ingest/adCRC.h"
#include "platform/FileUtils.h"
#include "support/Fixtures.h"
#include "support/ScriptedOverwriteAsker.h"
#include "support/ScriptedPrompter.h"

using namespace pellmora;
using namespace pellmora::test;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// Fixture for runs on the test thread; reports collects, in order, each Percent the worker passes
// to OnProgress.
struct CopyWorkerTest : ::testing::Test {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    ScriptedOverwriteAsker asker;
    QList<int> reports;

    QString path(const QString& name) const { return dir.filePath(name); }

    // The worker's constructor takes the move flag, then the destination, then the source; the
    // last argument is 1 in every construction in this file.
    std::unique_ptr<TSimpleCopyFileThread> worker(const QString& src, const QString& dst,
                                                  bool move = false) {
        auto w = std::make_unique<TSimpleCopyFileThread>(move, dst, src, 1);
        w->prompter = &prompter;
        w->overwriteAsker = &asker;
        w->OnProgress = [this](TSimpleCopyFileThread& t) { reports << t.Percent; };
        return w;
    }
    // Runs a worker to its end on this thread.
    static void runNow(TSimpleCopyFileThread& w) {
        // Run is called directly, so the copy, its prompts and every OnProgress callback happen on
        // the test thread before runNow returns.
        w.Resume();
        w.Run();
    }
};

// The cases pin the thresholds: sources up to 26214400 bytes (25 MiB) use 1 MiB blocks, one byte
// more switches to 5 MiB, and anything past 52428800 (50 MiB) uses 10 MiB, including a 20 GiB size
// beyond 32 bits.
TEST(CopyArithmetic, BlockSizesBySourceSize) {
    const QList<QPair<qint64, qint64>> cases = {
        {0, MiB},
        {26214400, MiB},
        {26214401, 5 * MiB},
        {30000000, 5 * MiB},
        {52428800, 5 * MiB},
        {52428801, 10 * MiB},
        {60000000, 10 * MiB},
        {5LL << 32, 10 * MiB},
    };
    for (const auto& [size, block] : cases) EXPECT_EQ(CopyBlockSize(size), block) << size;
}

// Worked cases: 1 of 8 is 12.5 and gives 12 while 3 of 8 is 37.5 and gives 38; 15/1000 and 25/1000
// both give 2; an empty source counts as 100. The GiB cases need 64-bit arithmetic: 4 GiB of 8 GiB
// gives 50, and 4 GiB of 4 GiB + 3 MiB rounds 99.93 up to 100.
TEST(CopyArithmetic, PercentRoundsHalvesToEvenIn64Bits) {
    struct Case {
        qint64 pos, size;
        int percent;
    };
    const Case cases[] = {
        {0, 0, 100},
        {0, 10, 0},
        {1, 8, 12},
        {3, 8, 38},
        {5, 1000, 0},
        {15, 1000, 2},
        {25, 1000, 2},
        {2, 3, 67},
        {4LL << 30, 8LL << 30, 50},
        {(4LL << 30) + 3 * MiB, (4LL << 30) + 3 * MiB, 100},
        {(4LL << 30), (4LL << 30) + 3 * MiB, 100},
        {1LL << 40, 3LL << 40, 33},
    };
    for (const Case& c : cases) EXPECT_EQ(CopyPercent(c.pos, c.size), c.percent) << c.pos;
}

TEST_F(CopyWorkerTest, CopiesAndMovesWholeFiles) {
    makeFile(path("film.avi"), 3 * MiB + 17);
    // A mode with no group bits, so the equality check below shows the permissions were carried to
    // the copy.
    QFile::setPermissions(path("film.avi"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    auto w = worker(path("film.avi"), path("copy.avi"));
    runNow(*w);
    EXPECT_TRUE(w->Done);
    EXPECT_FALSE(w->Aborted);
    EXPECT_EQ(readFile(path("copy.avi")), readFile(path("film.avi")));
    // 3 MiB + 17 bytes is under 25 MiB, so blocks are 1 MiB: three full ones plus a 17-byte last
    // block make the four counted next.
    EXPECT_EQ(w->LastBlockSize, 17);
    EXPECT_EQ(w->BlocksCopied, 4);
    EXPECT_EQ(reports.last(), 100);
    // Reports may repeat a value but must never go back.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(QFileInfo(path("copy.avi")).permissions(), QFileInfo(path("film.avi")).permissions());
    EXPECT_TRUE(prompter.messages.isEmpty());

    // The move works on the copy, so film.avi stays as the reference for the content check.
    auto m = worker(path("copy.avi"), path("moved.avi"), true);
    runNow(*m);
    EXPECT_TRUE(m->Done);
    EXPECT_FALSE(QFile::exists(path("copy.avi")));
    EXPECT_EQ(readFile(path("moved.avi")), readFile(path("film.avi")));
}

// An empty source still reaches 100% and creates the destination, with no block counted.
TEST_F(CopyWorkerTest, EmptySourceIsOneStepAtHundredPercent) {
    writeFile(path("empty"), "");
    auto w = worker(path("empty"), path("empty.copy"));
    runNow(*w);
    EXPECT_TRUE(w->Done);
    EXPECT_EQ(w->Percent, 100);
    EXPECT_EQ(w->BlocksCopied, 0);
    EXPECT_TRUE(QFile::exists(path("empty.copy")));
}

TEST_F(CopyWorkerTest, LargeSourcesUseLargeBlocks) {
    makeFile(path("big"), 60000000, 'a', true);
    auto w = worker(path("big"), path("big.copy"));
    runNow(*w);
    EXPECT_TRUE(w->Done);
    // 60,000,000 bytes is over 50 MiB, so blocks are 10 MiB (10485760): five full blocks and a
    // 7,571,200-byte remainder make six.
    EXPECT_EQ(w->BlocksCopied, 6);
    EXPECT_EQ(QFileInfo(path("big.copy")).size(), 60000000);
}

TEST_F(CopyWorkerTest, RefusesMissingSourceAndCopyToItself) {
    auto missing = worker(path("nothing.avi"), path("x.avi"));
    runNow(*missing);
    // A refused job is neither Done nor Aborted; that pair of false flags is how failure shows
    // throughout these tests.
    EXPECT_FALSE(missing->Done || missing->Aborted);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "File \"" + path("nothing.avi") + "\" not found.");
    EXPECT_EQ(prompter.messages[0].caption, "Error...");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Error);

    writeFile(path("self.avi"), "same");
    // A hard link gives the same file a second name, so the self-copy check has to see through
    // different path text; the first name also goes through a "." segment.
    ASSERT_EQ(::link(QFile::encodeName(path("self.avi")).constData(),
                     QFile::encodeName(path("second name.avi")).constData()),
              0);
    for (const QString& other : {dir.path() + "/./self.avi", path("second name.avi")}) {
        auto self = worker(path("self.avi"), other);
        runNow(*self);
        EXPECT_FALSE(self->Done || self->Aborted);
        EXPECT_EQ(prompter.messages.last().text, "You can't copy file to itself!");
    }
    // Refusal comes before any overwrite question, and the file is untouched.
    EXPECT_TRUE(asker.questions.isEmpty());
    EXPECT_EQ(readFile(path("self.avi")), "same");
}

TEST_F(CopyWorkerTest, OverwriteQuestionAnswers) {
    writeFile(path("new.avi"), "new content");
    writeFile(path("old.avi"), "old content");  // same size: nothing to resume
    // No answer is scripted and the worker ends Aborted, so the asker's default answer cancels.
    auto cancel = worker(path("new.avi"), path("old.avi"));
    runNow(*cancel);
    ASSERT_EQ(asker.questions.size(), 1);
    EXPECT_EQ(asker.questions[0].existing, path("old.avi"));
    EXPECT_EQ(asker.questions[0].newFile, path("new.avi"));
    EXPECT_EQ(asker.questions[0].icon, 2);
    EXPECT_TRUE(asker.questions[0].link);
    EXPECT_FALSE(asker.questions[0].canContinue);
    EXPECT_TRUE(cancel->Aborted);
    EXPECT_EQ(readFile(path("old.avi")), "old content");

    // Answer 1 overwrites.
    asker.answers = {1};
    auto over = worker(path("new.avi"), path("old.avi"));
    runNow(*over);
    EXPECT_TRUE(over->Done);
    EXPECT_EQ(readFile(path("old.avi")), "new content");
}

TEST_F(CopyWorkerTest, ContinueAppendsTheMissingTail) {
    makeFile(path("src.avi"), 10000000, 'k');
    QFile src(path("src.avi"));
    src.open(QIODevice::ReadOnly);
    writeFile(path("dst.avi"), src.read(4000000));
    // Answer 2 continues: only the 6,000,000 missing bytes are copied, in 1 MiB blocks as the
    // source is under 25 MiB, which makes six blocks.
    asker.answers = {2};
    auto w = worker(path("src.avi"), path("dst.avi"));
    qint64 asked = 0;
    w->FreeSpace = [&](const QString&) { return asked = 6000000; };  // equal passes
    runNow(*w);
    EXPECT_TRUE(asker.questions[0].canContinue);
    EXPECT_TRUE(w->Done);
    // Resuming starts at 4,000,000 of 10,000,000, so the first report is at least 40.
    EXPECT_GE(reports.first(), 40);
    EXPECT_EQ(w->BlocksCopied, 6);
    EXPECT_EQ(readFile(path("dst.avi")), readFile(path("src.avi")));
}

TEST_F(CopyWorkerTest, FreeSpaceCheck) {
    makeFile(path("src.avi"), 10000000);
    makeFile(path("dst.avi"), 4000000, 'z');
    struct Case {
        int answer;     // to the overwrite question
        qint64 free;    // what the disk says
        QString note;   // the free line's note
        qint64 shown;   // free space named in the message
        qint64 needed;  // required space named in the message
    };
    // When overwriting, the free figure adds back the 4,000,000-byte file that will be replaced,
    // and this note names that size.
    const QString note = " (including file to delete, size: " + FormatSizeLong(4000000) + ")";
    // Continuing needs only the 6,000,000-byte tail and has 5,999,999, one byte short; overwriting
    // needs all 10,000,000 and shows 5,000,000 + 4,000,000 = 9,000,000, so 1,000,000 short.
    const Case cases[] = {
        {2, 5999999, "", 5999999, 6000000},
        {1, 5000000, note, 9000000, 10000000},
    };
    for (const Case& c : cases) {
        asker.answers = {c.answer};
        auto w = worker(path("src.avi"), path("dst.avi"));
        w->FreeSpace = [&](const QString&) { return c.free; };
        runNow(*w);
        EXPECT_TRUE(w->Aborted);
        EXPECT_EQ(prompter.messages.last().text,
                  "There is no room to copy file \"" + path("src.avi") + "\"\r\nRequired: " +
                      FormatSizeLong(c.needed) + "\r\nFree: " + FormatSizeLong(c.shown) + c.note +
                      "\r\nInsufficient: " + FormatSizeShort(c.needed - c.shown) +
                      "\r\nTask aborted.");
        EXPECT_EQ(prompter.messages.last().caption, "Error...");
        // A refused job leaves the destination at its old 4,000,000 bytes whatever the answer.
        EXPECT_EQ(QFileInfo(path("dst.avi")).size(), 4000000);
    }
    // Unknown free space never refuses, in any mode.
    for (int answer : {2, 1}) {
        // Recreated each round, since the previous successful run replaced it with the whole
        // source.
        makeFile(path("dst.avi"), 4000000, 'z');
        asker.answers = {answer};
        auto w = worker(path("src.avi"), path("dst.avi"));
        w->FreeSpace = [](const QString&) { return qint64(-1); };
        runNow(*w);
        EXPECT_TRUE(w->Done) << answer;
    }
}

TEST_F(CopyWorkerTest, ResumesOntoSparseFourGiBDestination) {
    const qint64 base = 4LL << 30;
    // The source is 4 GiB + 3 MiB with a marker 1 MiB past 4 GiB, so the read-back below checks
    // that the resumed tail lands at offsets beyond 32 bits.
    makeFile(path("huge.src"), base + 3 * MiB, 'a', true);
    {
        QFile f(path("huge.src"));
        f.open(QIODevice::ReadWrite);
        f.seek(base + MiB);
        f.write("tail marker");
    }
    makeFile(path("huge.dst"), base, 'a', true);
    // Both runs answer Continue, one question each.
    asker.answers = {2, 2};
    auto refused = worker(path("huge.src"), path("huge.dst"));
    // One byte less than the 3 MiB tail refuses the first run, and the message names only the tail
    // as required.
    refused->FreeSpace = [](const QString&) { return 3 * MiB - 1; };
    runNow(*refused);
    EXPECT_TRUE(refused->Aborted);
    EXPECT_TRUE(prompter.messages.last().text.contains("Required: " + FormatSizeLong(3 * MiB)));

    // No FreeSpace override here, so the run uses whatever free-space check the worker has by
    // default.
    auto w = worker(path("huge.src"), path("huge.dst"));
    runNow(*w);
    EXPECT_TRUE(asker.questions.last().canContinue);
    EXPECT_TRUE(w->Done);
    // The source is over 50 MiB, so blocks are 10 MiB and the 3 MiB tail is one block; the percent
    // table above already rounds the starting point, 4 GiB of 4 GiB + 3 MiB, to 100, and only a
    // single 100 report appears.
    EXPECT_EQ(reports, QList<int>({100}));
    EXPECT_EQ(w->BlocksCopied, 1);
    EXPECT_EQ(QFileInfo(path("huge.dst")).size(), base + 3 * MiB);
    QFile out(path("huge.dst"));
    out.open(QIODevice::ReadOnly);
    out.seek(base + MiB);
    EXPECT_EQ(out.read(11), "tail marker");
}

// A worker on its own thread reporting to this one.
struct ThreadedCopyTest : CopyWorkerTest {
    QObject ui;
    // Unlike worker(), the returned worker is already running on its own thread; callers wait on
    // reports or Wait(0) instead of calling Run.
    std::unique_ptr<TSimpleCopyFileThread> start(const QString& src, const QString& dst, bool move,
                                                 std::function<void(TSimpleCopyFileThread&)> hook) {
        auto w = worker(src, dst, move);
        w->UiContext = &ui;
        w->OnProgress = [this, hook](TSimpleCopyFileThread& t) {
            reports << t.Percent;
            if (hook) hook(t);
        };
        w->Start();
        w->Resume();
        return w;
    }
};

TEST_F(ThreadedCopyTest, PauseHoldsAndCancelReleasesAndKeepsThePartialFile) {
    makeFile(path("src.avi"), 30000000);
    // 30,000,000 bytes is over 25 MiB, so blocks are 5 MiB; the hook suspends after the first,
    // holding at 5,242,880 bytes, about 17%.
    auto w = start(path("src.avi"), path("dst.avi"), true, [](TSimpleCopyFileThread& t) {
        if (t.BlocksCopied == 1) t.Suspend();
    });
    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }));
    const int held = reports.first();
    // Held between blocks: more events change nothing.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(w->BlocksCopied, 1);
    EXPECT_TRUE(w->Suspended());
    // Wait(0) false shows the thread is still alive while held.
    EXPECT_FALSE(w->Wait(0));
    // Cancelling asks whether to delete the partial destination; No keeps it, and the answer must
    // be scripted before Terminate raises the question.
    prompter.answers = {Answer::No};
    w->Terminate();
    ASSERT_TRUE(waitUntil([&] { return w->Wait(0); }));
    EXPECT_TRUE(w->Aborted);
    EXPECT_FALSE(w->Done);
    EXPECT_EQ(prompter.messages.last().text, "Delete file \"" + path("dst.avi") + "\"?");
    EXPECT_EQ(prompter.messages.last().caption, "Operation aborted...");
    EXPECT_EQ(held, CopyPercent(5 * MiB, 30000000));
    EXPECT_EQ(QFileInfo(path("dst.avi")).size(), 5 * MiB);
    EXPECT_EQ(QFileInfo(path("src.avi")).size(), 30000000);  // a cancelled move keeps its source

    // The next copy of the same file offers "Continue".
    auto again = worker(path("src.avi"), path("dst.avi"));
    // The kept 5 MiB is shorter than the source, so the question allows Continue and answer 2
    // finishes the file.
    asker.answers = {2};
    runNow(*again);
    EXPECT_TRUE(asker.questions.last().canContinue);
    EXPECT_EQ(readFile(path("dst.avi")), readFile(path("src.avi")));
}

TEST_F(ThreadedCopyTest, CancelBeforeTheFirstStepTouchesNothing) {
    writeFile(path("src.avi"), "data");
    // Started but never resumed, so Terminate ends it before its first step: nothing is created
    // and nothing is asked.
    TSimpleCopyFileThread w(false, path("dst.avi"), path("src.avi"), 1);
    w.UiContext = &ui;
    w.prompter = &prompter;
    w.Start();
    w.Terminate();
    ASSERT_TRUE(waitUntil([&] { return w.Wait(0); }));
    EXPECT_TRUE(w.Aborted);
    EXPECT_FALSE(QFile::exists(path("dst.avi")));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(ThreadedCopyTest, SourceShrinkingOrDestinationFolderVanishingFailsTheMove) {
    QDir().mkpath(path("out"));
    makeFile(path("a.avi"), 30000000);
    makeFile(path("b.avi"), 30000000);
    const QString aDst = path("out/a.avi");
    // The hook cuts the source to 7 MiB at the first report, after one 5 MiB block; the move must
    // then fail with a "became shorter" message and keep the source.
    auto shrink = start(path("a.avi"), aDst, true,
                        [&](TSimpleCopyFileThread&) { QFile::resize(path("a.avi"), 7 * MiB); });
    ASSERT_TRUE(waitUntil([&] { return shrink->Wait(0); }));
    EXPECT_FALSE(shrink->Done || shrink->Aborted);
    EXPECT_TRUE(prompter.messages.last().text.contains("became shorter"));
    EXPECT_TRUE(QFile::exists(path("a.avi")));

    // A failed overwrite keeps the file it was to replace.
    makeFile(path("c.avi"), 30000000);
    writeFile(path("out/c.avi"), "the old film");
    // With overwrite chosen and the same shrink, the failure must leave the old destination as it
    // was and no other file, hidden ones included, in out.
    asker.answers = {1};
    auto over = start(path("c.avi"), path("out/c.avi"), false,
                      [&](TSimpleCopyFileThread&) { QFile::resize(path("c.avi"), 7 * MiB); });
    ASSERT_TRUE(waitUntil([&] { return over->Wait(0); }));
    EXPECT_FALSE(over->Done || over->Aborted);
    EXPECT_EQ(readFile(path("out/c.avi")), "the old film");
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"c.avi"});

    auto vanish = start(path("b.avi"), path("out/b.avi"), true,
                        [&](TSimpleCopyFileThread&) { QDir(path("out")).removeRecursively(); });
    ASSERT_TRUE(waitUntil([&] { return vanish->Wait(0); }));
    EXPECT_FALSE(vanish->Done || vanish->Aborted);
    EXPECT_EQ(QFileInfo(path("b.avi")).size(), 30000000);
}

// Runs one child case of this program; the child's own test does the checks.
void runChild(const QString& testName, const QString& dirPath, bool dropRoot) {
    // Re-launches this binary filtered to one CopyWorkerChild case, passing the folder in
    // PELLMORA_CHILD_DIR; without that variable the child cases skip themselves.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELLMORA_CHILD_DIR", dirPath);
    p.setProcessEnvironment(env);
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList args = {"--gtest_filter=CopyWorkerChild." + testName};
    // With dropRoot the child runs under setpriv as a non-root user with no supplementary groups,
    // so permission checks that root would bypass apply.
    if (dropRoot)
        p.start("setpriv",
                QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", self} + args);
    else
        p.start(self, args);
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    // A skipped or unmatched child still exits 0, so the OK line for the named case is what proves
    // it ran and passed.
    EXPECT_TRUE(out.contains("[       OK ] CopyWorkerChild." + testName)) << out.toStdString();
}

// The files of a folder, hidden ones too.
QStringList filesIn(const QString& folder) {
    // Hidden and system entries are included so leftover files are counted even if hidden; sorting
    // by name fixes their order.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(CopyWorkerLimits, DiskFullFailsTheJobAndTheNextOneRuns) {
    QTemporaryDir dir;
    makeFile(dir.filePath("src.avi"), 3 * MiB);
    writeFile(dir.filePath("small.avi"), "small");
    // The child sets both soft and hard file-size limits, which an unprivileged process can't
    // raise again, so it runs in its own process.
    runChild("DiskFull", dir.path(), false);
    EXPECT_EQ(QFileInfo(dir.filePath("src.avi")).size(), 3 * MiB);
    // What was written goes with the failed move: nothing under the name, no part left.
    EXPECT_EQ(filesIn(dir.path()), QStringList({"small.avi", "small.copy", "src.avi"}));
    EXPECT_EQ(readFile(dir.filePath("small.copy")), "small");
}

TEST(CopyWorkerLimits, AKilledCopyOrMoveLeavesNoPartUnderTheFileName) {
    for (const bool move : {false, true}) {
        QTemporaryDir dir;
        const QString src = dir.filePath("src.avi");
        const QString dst = dir.filePath("dst.avi");
        makeFile(src, 30000000, move ? 'm' : 'c');
        const QByteArray original = readFile(src);
        QByteArray out;
        // The child pauses forever inside its first progress report after printing "copying", and
        // is killed at that line, so the copy dies mid-file.
        ASSERT_TRUE(killChildAtLine(
            "CopyWorkerChild.WaitsMidCopyUntilKilled",
            {{"PELLMORA_CHILD_DIR", dir.path()}, {"PELLMORA_CHILD_MOVE", move ? "1" : "0"}},
            "copying", &out))
            << out.constData();
        EXPECT_EQ(readFile(src), original) << move;
        const QStringList left = filesIn(dir.path());
        // Only the source and one leftover whose name isLeftoverName accepts for dst.avi; sorted
        // by name, the leftover must come before src.avi.
        ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
        EXPECT_TRUE(isLeftoverName(left[0], "dst.avi")) << left[0].toStdString();
        EXPECT_EQ(left[1], "src.avi");

        // The same job run again sweeps what the killed one left.
        ScriptedPrompter prompter;
        TSimpleCopyFileThread again(move, dst, src, 1);
        again.prompter = &prompter;
        again.Resume();
        again.Run();
        EXPECT_TRUE(again.Done);
        EXPECT_EQ(readFile(dst), original);
        // A move also removes the source, leaving dst.avi alone.
        EXPECT_EQ(filesIn(dir.path()),
                  move ? QStringList({"dst.avi"}) : QStringList({"dst.avi", "src.avi"}));
    }
}

TEST(CopyWorkerLimits, ReadOnlyDestinationFails) {
    // Root ignores directory write bits, so only a child running as another user can meet the
    // read-only folder.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop it";
    QTemporaryDir dir;
    // The temporary folder is opened to others for reading and traversal so the dropped child can
    // reach src.avi and ro.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther);
    QDir().mkpath(dir.filePath("ro"));
    // ro has no write bit for anyone, so creating a file in it fails for the dropped child.
    QFile::setPermissions(dir.filePath("ro"),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    writeFile(dir.filePath("src.avi"), "content");
    // ReadOther lets the dropped child read the source.
    QFile::setPermissions(dir.filePath("src.avi"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    runChild("ReadOnlyDestination", dir.path(), true);
    EXPECT_FALSE(QFile::exists(dir.filePath("ro/src.avi")));
    EXPECT_EQ(readFile(dir.filePath("src.avi")), "content");
}

// Child cases: they run only when started by the tests above.
struct CopyWorkerChild : ::testing::Test {
    QString dir;
    ScriptedPrompter prompter;
    void SetUp() override {
        dir = qEnvironmentVariable("PELLMORA_CHILD_DIR");
        if (dir.isEmpty()) GTEST_SKIP() << "started by another test";
    }
    // These workers get no overwrite asker and no progress hook.
    std::unique_ptr<TSimpleCopyFileThread> run(const QString& src, const QString& dst, bool move) {
        auto w = std::make_unique<TSimpleCopyFileThread>(move, dst, src, 1);
        w->prompter = &prompter;
        w->Resume();
        w->Run();
        return w;
    }
};

TEST_F(CopyWorkerChild, DiskFull) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
        MiB, MiB
    };
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto w = run(dir + "/src.avi", dir + "/dst.avi", true);
    EXPECT_FALSE(w->Done || w->Aborted);
    ASSERT_EQ(prompter.messages.size(), 1);
    // The worker's message carries the system text for EFBIG, converted here the same way so the
    // two compare.
    EXPECT_TRUE(prompter.messages[0].text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << prompter.messages[0].text.toStdString();
    EXPECT_TRUE(QFile::exists(dir + "/src.avi"));
    // A later job in the same process still succeeds, as small.avi is far under the limit.
    auto next = run(dir + "/small.avi", dir + "/small.copy", false);
    EXPECT_TRUE(next->Done);
}

TEST_F(CopyWorkerChild, WaitsMidCopyUntilKilled) {
    TSimpleCopyFileThread w(qEnvironmentVariable("PELLMORA_CHILD_MOVE") == "1", dir + "/dst.avi",
                            dir + "/src.avi", 1);
    w.prompter = &prompter;
    // stdout to a pipe is block-buffered, so without the flush the parent would never see
    // "copying"; pause returns after any caught signal, hence the loop.
    w.OnProgress = [](TSimpleCopyFileThread&) {
        std::printf("copying\n");
        std::fflush(stdout);
        for (;;) ::pause();
    };
    w.Resume();
    w.Run();
    // Reached only if Run returns without ever reporting progress.
    ADD_FAILURE() << "the copy ended before it was killed";
}

TEST_F(CopyWorkerChild, ReadOnlyDestination) {
    // Guards against a child that is still root.
    ASSERT_NE(::geteuid(), 0u);
    auto w = run(dir + "/src.avi", dir + "/ro/src.avi", true);
    EXPECT_FALSE(w->Done || w->Aborted);
    ASSERT_EQ(prompter.messages.size(), 1);
    // The creation error carries the system text for EACCES.
    EXPECT_EQ(prompter.messages[0].text, "Cannot create file \"" + dir + "/ro/src.avi\". " +
                                             QString::fromLocal8Bit(std::strerror(EACCES)));
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Error);
}

}  // namespace
