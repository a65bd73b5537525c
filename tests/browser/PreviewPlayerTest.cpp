#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

#include "app/IniUnit.h"
#include "browser/PreviewPlayer.h"
#include "browser/PreviewSelection.h"
#include "support/CatalogueFixture.h"

using namespace pellmora;

namespace {

const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";

bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

TMpvOptions nullOutputs() {
    TMpvOptions o = TPreviewPlayer::DefaultOptions();
    for (auto& [name, value] : o)
        if (name == "vo") value = "null";
    o.append(qMakePair(QByteArray("ao"), QByteArray("null")));
    return o;
}

constexpr qint64 sec = kUnitsPerSecond;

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

TEST(PreviewCaption, BarSeekTargetsIn64Bits) {
    EXPECT_EQ(SeekTargetOf(100 * sec, 50, 100), 50 * sec);
    EXPECT_EQ(SeekTargetOf(100 * sec, 100, 100), 100 * sec);
    // Ten hours on a fine bar: the product does not fit 32 bits.
    EXPECT_EQ(SeekTargetOf(36000 * sec, 1000000, 2000000), 18000 * sec);
    // A bar left without a range by a file that failed to render.
    EXPECT_EQ(SeekTargetOf(100 * sec, 5, 0), std::nullopt);
    EXPECT_EQ(SeekTargetOf(0, 5, 0), std::nullopt);
}

struct Player : ::testing::Test {
    std::unique_ptr<TPreviewPlayer> player = std::make_unique<TPreviewPlayer>(nullOutputs());
    QTemporaryDir dir;
    QStringList hints;
    void SetUp() override {
        ASSERT_NE(player->Handle(), nullptr);
        QObject::connect(player.get(), &TPreviewPlayer::hintChanged, player.get(),
                         [this](const QString& h) { hints << h; });
    }
    QString copyOfClip(const QString& name) {
        const QString p = dir.filePath(name);
        QFile::copy(kClip, p);
        return p;
    }
    bool positionPast(qint64 units) {
        return waitFor([&] { return player->CurrentPosition() > units; });
    }
};

TEST_F(Player, OnlyTheLastOfQuickSelectionsLoads) {
    const QString a = copyOfClip("a.avi"), b = copyOfClip("b.avi"), c = copyOfClip("c.avi");
    player->PreviewFile(a, 2000, true);
    player->PreviewFile(b, 2000, true);
    EXPECT_TRUE(player->StartTimer().isActive());
    EXPECT_EQ(player->GraphState(), gsNoMedia);
    player->PreviewFile(c, 30, true);
    EXPECT_EQ(player->PendingFile(), c);
    ASSERT_TRUE(waitFor([&] { return !player->Hint().isEmpty(); }));
    EXPECT_EQ(hints, QStringList({c}));
    EXPECT_TRUE(player->PositionBarVisible());
    EXPECT_TRUE(waitFor([&] { return player->GraphState() == gsRunning; }));
}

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

TEST_F(Player, PlaysPausesStopsSeeksAndEnds) {
    player->PreviewFile(kClip, 0, false);
    EXPECT_EQ(player->Hint(), kClip);
    EXPECT_EQ(player->GraphState(), gsStopped);  // loaded, not run
    ASSERT_TRUE(waitFor([&] { return player->CanSeek(); }));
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

    player->SetRate(0.25);
    EXPECT_EQ(player->Rate(), 0.25);
    player->SetRate(1);
    player->SeekFromBar(1, 2);
    ASSERT_TRUE(positionPast(player->StopPosition() / 2 - sec / 10));
    player->Stop();
    EXPECT_EQ(player->GraphState(), gsStopped);
    EXPECT_TRUE(waitFor([&] { return player->CurrentPosition() < sec / 10; }));
    player->Play();
    EXPECT_EQ(player->GraphState(), gsRunning);

    bool ended = false;
    QObject::connect(player.get(), &TPreviewPlayer::endReached, player.get(),
                     [&] { ended = true; });
    player->SeekFromBar(9, 10);
    ASSERT_TRUE(waitFor([&] { return ended; }));
    EXPECT_TRUE(player->EndReached());
    EXPECT_NE(player->GraphState(), gsNoMedia);  // the file stays loaded at its end

    player->StopPreview();
    EXPECT_EQ(player->GraphState(), gsNoMedia);
    EXPECT_EQ(player->Caption("Preview"), "Preview");
    EXPECT_EQ(player->PendingFile(), kClip);  // Play loads it again
    player->Play();
    EXPECT_EQ(player->GraphState(), gsRunning);
}

TEST_F(Player, PlayLoadsAPendingFileThatWasNotOpened) {
    player->SetPendingFile(kClip);
    EXPECT_EQ(player->GraphState(), gsNoMedia);
    player->Play();
    EXPECT_EQ(player->GraphState(), gsRunning);
    EXPECT_EQ(player->Hint(), kClip);
}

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
    ASSERT_TRUE(waitFor([&] { return failed; }));
    EXPECT_EQ(player->GraphState(), gsNoMedia);
    EXPECT_TRUE(player->PositionBarVisible());
    EXPECT_EQ(player->StopPosition(), 0);
    player->SeekFromBar(5, 0);  // the bar has no range
    player->Pause();
    player->Stop();
    EXPECT_EQ(player->GraphState(), gsNoMedia);
    // The next file plays as usual.
    player->PreviewFile(kClip, 0, true);
    EXPECT_TRUE(waitFor([&] { return player->CanSeek(); }));
    EXPECT_EQ(player->GraphState(), gsRunning);
}

TEST_F(Player, ForgetAndOutputNotReady) {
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

TEST_F(Player, EndsPromptlyWhilePlayingAFileThatIsDeleted) {
    const QString p = copyOfClip("x.avi");
    player->PreviewFile(p, 0, true);
    ASSERT_TRUE(positionPast(0));
    QFile::remove(p);
    QCoreApplication::processEvents();
    player.reset();  // no hang, no crash
    SUCCEED();
}

}  // namespace

namespace {

struct PreviewOfRecords : pellmora::test::CatalogueFixture {
    std::unique_ptr<TPreviewPlayer> player = std::make_unique<TPreviewPlayer>(nullOutputs());
    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
    }
    QString add(bool hdd, const QString& hddPath, bool net, const QString& netPath,
                bool cd = false) {
        conn().Execute(
            "INSERT INTO MAIN_TABLE (NAME, ISON_HDD, HDD_FULLNAME, ISON_LOCALNET, LOCALNET_URL, "
            "ISON_CD, CD_FILENAME) VALUES ('F', ?, ?, ?, ?, ?, '/cd/x.avi')",
            {hdd ? 1 : 0, hddPath, net ? 1 : 0, netPath, cd ? 1 : 0});
        return conn().ScalarValue("SELECT max(N) FROM MAIN_TABLE").toString();
    }
};

TEST_F(PreviewOfRecords, PathsOfRecords) {
    EXPECT_EQ(PreviewPathOf(dm(), add(true, "/a.avi", true, "//srv/a.avi")), "/a.avi");
    EXPECT_EQ(PreviewPathOf(dm(), add(false, "/a.avi", true, "//srv/a.avi")), "//srv/a.avi");
    EXPECT_EQ(PreviewPathOf(dm(), add(false, "/a.avi", false, "", true)), "");
    EXPECT_EQ(PreviewPathOf(dm(), "4711"), "");
}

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
