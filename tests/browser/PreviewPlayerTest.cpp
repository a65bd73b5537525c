/*
 * Tests the preview player without a display, using NullPlayerOptions. The caption text and the
 * bar's seek arithmetic are checked as free functions. The Player fixture then drives loading, the
 * delayed start timer, the play, pause and stop states, load failures, and files that point at
 * other things; those checks watch a local HTTP socket, the kernel's UDP tables and inotify open
 * events. PreviewOfRecords, on a fresh catalogue, checks which path a record previews and how the
 * selection settings turn into player state.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

#include "app/IniUnit.h"
#include "browser/PreviewPlayer.h"
#include "browser/PreviewSelection.h"
#include "support/CatalogueFixture.h"
#include "support/Fixtures.h"
#include "support/NullPlayer.h"
#include "support/WaitFor.h"

using namespace pellmora;

namespace {

// The one real clip; its copies and every fake file below are made in the fixture's temporary
// folder.
const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";

constexpr qint64 sec = kUnitsPerSecond;

// Under an hour the caption shows mm:ss and from an hour h:mm:ss, with part seconds dropped (7 s
// plus almost a second still reads 00:07). 40000 s is 11 h 6 min 40 s. With no media, or a file
// that cannot seek, only the label is left.
TEST(PreviewCaption, PositionsAndLabel) {
    struct Case {
        int state;
        bool canSeek;
        qint64 current, stop;
        const char* caption;
    };
    const QList<Case> cases = {
        {gsRunning, true, 7 * sec, 123 * sec, "Preview [00:07/02:03]"},
        {gsPaused, true, 7 * sec + sec - 1, 123 * sec, "Preview [00:07/02:03]"},
        {gsStopped, true, 0, 59 * 60 * sec + 59 * sec, "Preview [00:00/59:59]"},
        {gsRunning, true, 307 * sec, 3723 * sec, "Preview [0:05:07/1:02:03]"},
        {gsRunning, true, 0, 3600 * sec, "Preview [0:00:00/1:00:00]"},
        {gsRunning, true, 40000 * sec, 40000 * sec, "Preview [11:06:40/11:06:40]"},
        {gsNoMedia, true, 7 * sec, 123 * sec, "Preview"},
        {gsRunning, false, 7 * sec, 123 * sec, "Preview"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewCaption("Preview", c.state, c.canSeek, c.current, c.stop), c.caption);
}

// SeekTargetOf(stop, value, maximum) scales the stop position by value/maximum. 100 s at 50 of 100
// gives 50 s, and 36000 s at 1000000 of 2000000 gives 18000 s. A maximum of 0 gives no target at
// all rather than a division.
TEST(PreviewCaption, BarSeekTargetsIn64Bits) {
    EXPECT_EQ(SeekTargetOf(100 * sec, 50, 100), 50 * sec);
    EXPECT_EQ(SeekTargetOf(100 * sec, 100, 100), 100 * sec);
    // Ten hours on a fine bar: the product does not fit 32 bits.
    EXPECT_EQ(SeekTargetOf(36000 * sec, 1000000, 2000000), 18000 * sec);
    // A bar left without a range by a file that failed to render.
    EXPECT_EQ(SeekTargetOf(100 * sec, 5, 0), std::nullopt);
    EXPECT_EQ(SeekTargetOf(0, 5, 0), std::nullopt);
}

// Each test gets its own player with a non-null handle, and every hintChanged text in the order
// emitted.
struct Player : ::testing::Test {
    std::unique_ptr<TPreviewPlayer> player =
        std::make_unique<TPreviewPlayer>(test::NullPlayerOptions());
    QTemporaryDir dir;
    QStringList hints;
    void SetUp() override {
        ASSERT_NE(player->Handle(), nullptr);
        QObject::connect(player.get(), &TPreviewPlayer::hintChanged, player.get(),
                         [this](const QString& h) { hints << h; });
    }
    // The copy's success is not checked; the path is returned either way.
    QString copyOfClip(const QString& name) {
        const QString p = dir.filePath(name);
        QFile::copy(kClip, p);
        return p;
    }
    // True once playback has moved beyond the given position in units, false if WaitFor gives up.
    bool positionPast(qint64 units) {
        return test::WaitFor([&] { return player->CurrentPosition() > units; });
    }
};

// The first two selections set a 2000 ms delay and load nothing yet. The third replaces the
// pending file and shortens the wait, so c is the only hint ever emitted.
TEST_F(Player, OnlyTheLastOfQuickSelectionsLoads) {
    const QString a = copyOfClip("a.avi"), b = copyOfClip("b.avi"), c = copyOfClip("c.avi");
    player->PreviewFile(a, 2000, true);
    player->PreviewFile(b, 2000, true);
    EXPECT_TRUE(player->StartTimer().isActive());
    EXPECT_EQ(player->GraphState(), gsNoMedia);
    player->PreviewFile(c, 30, true);
    EXPECT_EQ(player->PendingFile(), c);
    ASSERT_TRUE(test::WaitFor([&] { return !player->Hint().isEmpty(); }));
    EXPECT_EQ(hints, QStringList({c}));
    EXPECT_TRUE(player->PositionBarVisible());
    EXPECT_TRUE(test::WaitFor([&] { return player->GraphState() == gsRunning; }));
}

// The clip is first loaded without playing, so there is a visible bar to clear. A path that does
// not exist then clears the pending file, the hint, the bar and the state together.
TEST_F(Player, MissingFileClearsThePlayer) {
    player->PreviewFile(kClip, 0, false);
    ASSERT_TRUE(player->PositionBarVisible());
    player->PreviewFile(dir.filePath("gone.avi"), 0, true);
    EXPECT_TRUE(player->PendingFile().isEmpty());
    EXPECT_TRUE(player->Hint().isEmpty());
    EXPECT_FALSE(player->PositionBarVisible());
    EXPECT_EQ(player->GraphState(), gsNoMedia);
    EXPECT_EQ(player->Caption("Preview"), "Preview");
}

// Pause and ClickVideo each flip between running and paused. SeekFromBar(1, 2) aims at the middle,
// and Stop both stops and brings the position back near 0. SeekFromBar(9, 10) lands close enough
// to the end that endReached fires at rate 1.
TEST_F(Player, PlaysPausesStopsSeeksAndEnds) {
    player->PreviewFile(kClip, 0, false);
    EXPECT_EQ(player->Hint(), kClip);
    EXPECT_EQ(player->GraphState(), gsStopped);  // loaded, not run
    ASSERT_TRUE(test::WaitFor([&] { return player->CanSeek(); }));
    EXPECT_GT(player->StopPosition(), 0);
    EXPECT_TRUE(player->Caption("Preview").startsWith("Preview [00:00/00:0"));

    player->Play();
    EXPECT_EQ(player->GraphState(), gsRunning);
    player->Pause();
    EXPECT_EQ(player->GraphState(), gsPaused);
    player->Pause();
    EXPECT_EQ(player->GraphState(), gsRunning);
    player->ClickVideo();
    EXPECT_EQ(player->GraphState(), gsPaused);
    player->ClickVideo();
    EXPECT_EQ(player->GraphState(), gsRunning);

    // Rate reads back exactly what SetRate was given; rate 1 is restored so the seeks below reach
    // the end quickly.
    player->SetRate(0.25);
    EXPECT_EQ(player->Rate(), 0.25);
    player->SetRate(1);
    player->SeekFromBar(1, 2);
    ASSERT_TRUE(positionPast(player->StopPosition() / 2 - sec / 10));
    player->Stop();
    EXPECT_EQ(player->GraphState(), gsStopped);
    EXPECT_TRUE(test::WaitFor([&] { return player->CurrentPosition() < sec / 10; }));
    player->Play();
    EXPECT_EQ(player->GraphState(), gsRunning);

    bool ended = false;
    QObject::connect(player.get(), &TPreviewPlayer::endReached, player.get(),
                     [&] { ended = true; });
    player->SeekFromBar(9, 10);
    ASSERT_TRUE(test::WaitFor([&] { return ended; }));
    EXPECT_TRUE(player->EndReached());
    EXPECT_NE(player->GraphState(), gsNoMedia);  // the file stays loaded at its end

    // StopPreview unloads the media but keeps the file pending, so the next Play needs no new
    // selection.
    player->StopPreview();
    EXPECT_EQ(player->GraphState(), gsNoMedia);
    EXPECT_EQ(player->Caption("Preview"), "Preview");
    EXPECT_EQ(player->PendingFile(), kClip);  // Play loads it again
    player->Play();
    EXPECT_EQ(player->GraphState(), gsRunning);
}

// A pending file set directly, with no timer and no load, is opened by Play itself.
TEST_F(Player, PlayLoadsAPendingFileThatWasNotOpened) {
    player->SetPendingFile(kClip);
    EXPECT_EQ(player->GraphState(), gsNoMedia);
    player->Play();
    EXPECT_EQ(player->GraphState(), gsRunning);
    EXPECT_EQ(player->Hint(), kClip);
}

// Four kilobytes of one repeated byte are no media format, so loading fails. The bar stays shown
// with no range and StopPosition 0. The seek, pause and stop that follow must neither fail nor
// leave gsNoMedia.
TEST_F(Player, UndecodableFileLeavesTheBarAndSeeksNothing) {
    const QString bad = dir.filePath("bad.avi");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x5a'));
    }
    bool failed = false;
    QObject::connect(player.get(), &TPreviewPlayer::loadFailed, player.get(),
                     [&] { failed = true; });
    player->PreviewFile(bad, 0, true);
    ASSERT_TRUE(test::WaitFor([&] { return failed; }));
    EXPECT_EQ(player->GraphState(), gsNoMedia);
    EXPECT_TRUE(player->PositionBarVisible());
    EXPECT_EQ(player->StopPosition(), 0);
    player->SeekFromBar(5, 0);  // the bar has no range
    player->Pause();
    player->Stop();
    EXPECT_EQ(player->GraphState(), gsNoMedia);
    // The next file plays as usual.
    player->PreviewFile(kClip, 0, true);
    EXPECT_TRUE(test::WaitFor([&] { return player->CanSeek(); }));
    EXPECT_EQ(player->GraphState(), gsRunning);
}

TEST_F(Player, ForgetAndOutputNotReady) {
    // The 5000 ms delay keeps the timer running, so Forget has a pending start to cancel.
    player->PreviewFile(kClip, 5000, true);
    player->Forget();
    EXPECT_FALSE(player->StartTimer().isActive());
    EXPECT_TRUE(player->PendingFile().isEmpty());
    EXPECT_FALSE(player->PositionBarVisible());

    // Loading waits until a window can show the video.
    player->SetOutputReady(false);
    player->PreviewFile(kClip, 0, true);
    EXPECT_EQ(player->GraphState(), gsNoMedia);
    player->SetOutputReady(true);
    EXPECT_EQ(player->GraphState(), gsRunning);
}

// The playing file is deleted under the player; processEvents lets any queued reaction run before
// the player is destroyed.
TEST_F(Player, EndsPromptlyWhilePlayingAFileThatIsDeleted) {
    const QString p = copyOfClip("x.avi");
    player->PreviewFile(p, 0, true);
    ASSERT_TRUE(positionPast(0));
    QFile::remove(p);
    QCoreApplication::processEvents();
    player.reset();  // no hang, no crash
    SUCCEED();
}

// An HTTP server on 127.0.0.1 that counts the connections reaching it and
// answers each with 404.
struct CountingHttpServer {
    // The socket is non-blocking, so accept in serve returns at once when no connection waits.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int port = 0;
    int requests = 0;
    // Binding port 0 lets the kernel choose a free loopback port, which getsockname reads back. If
    // any step fails, port stays 0, which the tests assert against.
    CountingHttpServer() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) == 0 && listen(fd, 16) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    ~CountingHttpServer() { close(fd); }
    void serve() {
        // Takes every connection queued so far, counts it, answers 404 and closes it. The (void)!
        // form only discards write's result.
        for (int c; (c = accept(fd, nullptr, nullptr)) >= 0; close(c)) {
            ++requests;
            const char reply[] = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            (void)!write(c, reply, sizeof reply - 1);
        }
    }
    QByteArray url(const char* path) const {
        return "http://127.0.0.1:" + QByteArray::number(port) + path;
    }
};

// A UDP port that nothing holds right now.
int freeUdpPort() {
    // Binding to port 0 on any address makes the kernel pick a free port. The socket is closed
    // again at once, so the port is only free as of this call; return values go unchecked.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), len);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Whether any UDP socket of the machine is bound to the port.
bool udpPortBound(int port) {
    // Both the IPv4 and IPv6 tables are read, and their first line, the header, is skipped. Column
    // 1 is the local "address:port" with the port in hexadecimal, so a column reading
    // "0100007F:1F90" stands for port 8080.
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        const QList<QByteArray> lines = test::readFile(table).split('\n');
        for (const QByteArray& line : lines.mid(1)) {
            const QList<QByteArray> cols = line.simplified().split(' ');
            if (cols.size() > 1 && cols[1].split(':').value(1).toInt(nullptr, 16) == port)
                return true;
        }
    }
    return false;
}

// The names of the files opened in a folder while it is watched.
struct OpenWatch {
    // Non-blocking, so read in opened returns no data once the queued events are used up.
    int fd = inotify_init1(IN_NONBLOCK);
    explicit OpenWatch(const QString& folder) {
        // Only open events in the folder itself are watched, not in its subfolders.
        inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenWatch() { close(fd); }
    // Drains every queued event and keeps the names of non-folder entries. Each call consumes what
    // it read, so a later call reports only opens since this one. Events vary in size: each is the
    // fixed header plus len bytes of name.
    QSet<QString> opened() {
        QSet<QString> names;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<inotify_event*>(p);
                if (e->len > 0 && !(e->mask & IN_ISDIR)) names << QFile::decodeName(e->name);
                p += sizeof(inotify_event) + e->len;
            }
        return names;
    }
};

// Files disguised as videos that name other things to open.
TEST_F(Player, AFileThatRefersToOthersOrToTheNetworkIsNotPlayable) {
    // Each fake .mkv points at the HTTP server, at a UDP port (the SDP case), or at target.avi
    // (the EDL and concat cases); the last two cases are a folder and a FIFO. Each must fail to
    // load without any HTTP request, bound UDP port or open of target.avi.
    CountingHttpServer server;
    ASSERT_GT(server.port, 0);
    // The SDP case names this port for RTP; by RTP convention the next port up carries RTCP, so
    // both are checked.
    const int udpPort = freeUdpPort();
    const QString target = copyOfClip("target.avi");
    struct Case {
        const char* name;
        QByteArray text;  // empty: made below
    };
    const QList<Case> cases = {
        {"m3u.mkv", "#EXTM3U\n" + server.url("/m3u.avi") + "\n"},
        {"pls.mkv", "[playlist]\nNumberOfEntries=1\nFile1=" + server.url("/pls.avi") + "\n"},
        {"hls.mkv",
         "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n"
         "#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:10.0,\n" +
             server.url("/seg0.ts") + "\n#EXT-X-ENDLIST\n"},
        {"edl.mkv", "# mpv EDL v0\ntarget.avi,0,1\n"},
        {"concat.mkv", "ffconcat version 1.0\nfile target.avi\n"},
        {"sdp.mkv", "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 0.0.0.0\nt=0 0\nm=video " +
                        QByteArray::number(udpPort) + " RTP/AVP 96\na=rtpmap:96 H264/90000\n"},
        {"folder.mkv", {}},
        {"fifo.mkv", {}},
    };
    // The folder case is a directory called folder.mkv that holds a real clip; the FIFO case is a
    // named pipe, which blocks a reader until a writer opens it.
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        if (!c.text.isEmpty())
            test::writeFile(path, c.text);
        else if (QByteArray(c.name) == "folder.mkv")
            ASSERT_TRUE(QDir(dir.path()).mkdir(c.name) && QFile::copy(kClip, path + "/inside.avi"));
        else
            ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }

    // Watching begins after the setup, so the copy of target.avi made above is not counted.
    OpenWatch watch(dir.path());
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        bool failed = false;
        const auto failure = QObject::connect(player.get(), &TPreviewPlayer::loadFailed,
                                              player.get(), [&] { failed = true; });
        player->PreviewFile(path, 0, true);
        // The predicate serves on every poll, so a connection from the player is counted as it
        // arrives. The wait is longer than usual: WaitFor gets 10000 as its second argument.
        EXPECT_TRUE(test::WaitFor(
            [&] {
                server.serve();
                return failed;
            },
            10000))
            << c.name;
        // Disconnecting stops this case's lambda, whose failed flag is about to go out of scope.
        QObject::disconnect(failure);
        // One more pass catches a connection that arrived after the failure.
        server.serve();
        EXPECT_EQ(server.requests, 0) << c.name;
        EXPECT_FALSE(udpPortBound(udpPort) || udpPortBound(udpPort + 1)) << c.name;
        EXPECT_FALSE(watch.opened().contains("target.avi")) << c.name;
        // Shown as a file the player cannot play.
        EXPECT_EQ(player->GraphState(), gsNoMedia) << c.name;
        EXPECT_EQ(player->Hint(), path) << c.name;
        EXPECT_TRUE(player->PositionBarVisible()) << c.name;
    }

    // A real clip plays, and nothing beside it is opened (subtitles, sound, covers).
    for (const char* beside : {"target.srt", "target.ass", "target.mka", "cover.jpg"})
        test::writeFile(dir.filePath(beside), "x");
    // Writing the side files opened them too; this call throws those events away.
    watch.opened();
    player->PreviewFile(target, 0, true);
    ASSERT_TRUE(positionPast(0));
    // Exactly one name: the clip itself and none of the side files.
    EXPECT_EQ(watch.opened(), QSet<QString>({"target.avi"}));
}

// A relative name is a file in the current folder, even when it reads as a URL.
TEST_F(Player, ARelativeNameThatReadsAsAUrlPlaysTheLocalFile) {
    // The URL text is also made into a relative path inside dir: the folders named by its parts
    // are created and the clip is copied there.
    CountingHttpServer server;
    ASSERT_GT(server.port, 0);
    const QString name = server.url("/clip.avi");
    ASSERT_TRUE(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path()));
    ASSERT_TRUE(QFile::copy(kClip, dir.filePath(name)));
    const QString before = QDir::currentPath();
    // The current folder is changed only around the load. It is restored before any check, so a
    // failing check cannot leave the process in the temporary folder.
    QDir::setCurrent(dir.path());
    player->PreviewFile(name, 0, true);
    const bool played = positionPast(0);
    QDir::setCurrent(before);
    server.serve();
    EXPECT_TRUE(played);
    EXPECT_EQ(server.requests, 0);
}

}  // namespace

namespace {

// A new catalogue, opened as configured, with a null-output player beside it.
struct PreviewOfRecords : pellmora::test::CatalogueFixture {
    std::unique_ptr<TPreviewPlayer> player =
        std::make_unique<TPreviewPlayer>(test::NullPlayerOptions());
    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
    }
    // Adds one record with the given storage flags and paths; the CD file name is always
    // '/cd/x.avi'. Returns the new record's N as text, taken as the largest N.
    QString add(bool hdd, const QString& hddPath, bool net, const QString& netPath,
                bool cd = false) {
        conn().Execute(
            "INSERT INTO MAIN_TABLE (NAME, ISON_HDD, HDD_FULLNAME, ISON_LOCALNET, LOCALNET_URL, "
            "ISON_CD, CD_FILENAME) VALUES ('F', ?, ?, ?, ?, ?, '/cd/x.avi')",
            {hdd ? 1 : 0, hddPath, net ? 1 : 0, netPath, cd ? 1 : 0});
        return conn().ScalarValue("SELECT max(N) FROM MAIN_TABLE").toString();
    }
};

// The HDD path wins when ISON_HDD is set, otherwise the network URL is used. A record only on CD,
// or a number with no record, gives an empty path.
TEST_F(PreviewOfRecords, PathsOfRecords) {
    EXPECT_EQ(PreviewPathOf(dm(), add(true, "/a.avi", true, "//srv/a.avi")), "/a.avi");
    EXPECT_EQ(PreviewPathOf(dm(), add(false, "/a.avi", true, "//srv/a.avi")), "//srv/a.avi");
    EXPECT_EQ(PreviewPathOf(dm(), add(false, "/a.avi", false, "", true)), "");
    EXPECT_EQ(PreviewPathOf(dm(), "4711"), "");
}

// With auto-open, selecting a record makes its file pending and starts the timer with PreviewDelay
// as its interval. LoadPending then loads at once without waiting for that timer.
TEST_F(PreviewOfRecords, SelectionFollowsTheSettings) {
    TIniConfig& config = app->config;
    const QString clip = add(true, kClip, false, "");
    const QString discOnly = add(false, "", false, "", true);

    config.PreviewAutoOpen = true;
    config.PreviewDelay = 1500;
    PreviewSelectedRecord(dm(), *player, config, clip);
    EXPECT_EQ(player->PendingFile(), kClip);
    EXPECT_TRUE(player->StartTimer().isActive());
    EXPECT_EQ(player->StartTimer().interval(), 1500);

    // A record only on disc stops the preview.
    player->LoadPending();
    EXPECT_NE(player->GraphState(), gsNoMedia);
    PreviewSelectedRecord(dm(), *player, config, discOnly);
    EXPECT_EQ(player->GraphState(), gsNoMedia);

    // Without auto-open the file only waits for Play.
    config.PreviewAutoOpen = false;
    player->SetPendingFile(QString());
    PreviewSelectedRecord(dm(), *player, config, clip);
    EXPECT_EQ(player->PendingFile(), kClip);
    EXPECT_EQ(player->GraphState(), gsNoMedia);
    player->Play();
    EXPECT_EQ(player->GraphState(), gsRunning);

    // The command loads at once, playing as configured.
    config.PreviewAutoPlay = false;
    player->StopPreview();
    EXPECT_TRUE(PreviewRecord(dm(), *player, config, clip));
    EXPECT_EQ(player->GraphState(), gsStopped);
    EXPECT_FALSE(PreviewRecord(dm(), *player, config, discOnly));
    EXPECT_EQ(player->GraphState(), gsNoMedia);
}

}  // namespace
