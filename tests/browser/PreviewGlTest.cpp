// The preview's GL video area on a real (virtual) X display.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <clocale>
#include <functional>
#include <memory>

#include "app/IniUnit.h"
#include "browser/PreviewPlayer.h"
#include "browser/ui/PreviewView.h"
#include "browser/ui/ScreenSaverGuard.h"
#include "browser/ui/VideoArea.h"
#include "platform/AppPaths.h"
#include "support/KeepLibraries.h"
#include "support/ScriptedPrompter.h"
#include "support/WaitFor.h"

using namespace pellmora;

namespace {

// PELLMORA_TEST_DIR is a string literal, so the path is joined to it by literal concatenation at
// compile time.
const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";

// Starts from the player's default options and adds two more: sound output goes to the null device
// and hardware decoding is turned off.
TMpvOptions glOptions() {
    TMpvOptions o = TPreviewPlayer::DefaultOptions();
    o.append(qMakePair(QByteArray("ao"), QByteArray("null")));
    o.append(qMakePair(QByteArray("hwdec"), QByteArray("no")));
    return o;
}

// Members are built in the order written: dir before config, which takes its paths, and the player
// before the window.
struct PreviewGl : ::testing::Test {
    test::ScriptedPrompter prompter;
    QTemporaryDir dir;
    TIniConfig config{dir.filePath("p.ini"), AppPaths::portable(dir.path())};
    std::unique_ptr<TPreviewPlayer> player = std::make_unique<TPreviewPlayer>(glOptions());
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TPreviewView* view = nullptr;
    bool ended = false;

    // The view is a child of window, so destroying window destroys it too. Each test starts only
    // once the video area reports Rendering.
    void SetUp() override {
        ASSERT_NE(player->Handle(), nullptr);
        view = new TPreviewView(*player, config, prompter, window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(view);
        window->resize(400, 300);
        window->show();
        // With player as the context object, the connection ends when the player is destroyed.
        QObject::connect(player.get(), &TPreviewPlayer::endReached, player.get(),
                         [this] { ended = true; });
        ASSERT_TRUE(test::WaitFor([&] { return view->VideoArea()->Rendering(); }));
    }
    // The window, and the view inside it, are destroyed before the player that the view was built
    // over.
    void TearDown() override {
        window.reset();
        player.reset();
    }
    // From the start again: the clip is short.
    bool framesGrowFromStart() {
        player->SetCurrentPosition(0);
        player->Play();
        return framesGrow();
    }
    // Succeeds once at least three more frames than before have been drawn (more than before plus
    // 2); false if WaitFor gives up first.
    bool framesGrow() {
        const qint64 before = view->VideoArea()->FramesDrawn();
        return test::WaitFor([&] { return view->VideoArea()->FramesDrawn() > before + 2; });
    }
};

// At half rate the clip lasts long enough for the screen-saver hold to be seen while it plays. The
// hold must be released after endReached. The last caption should still show a position in the
// first ten seconds, in mm:ss form.
TEST_F(PreviewGl, PlaysAClipToItsEndInTheDockedView) {
    QStringList captions;
    QObject::connect(view, &TPreviewView::captionChanged, view,
                     [&](const QString& c) { captions << c; });
    player->SetRate(0.5);
    // A delay of 0 with play set: the file loads and runs at once.
    player->PreviewFile(kClip, 0, true);
    EXPECT_TRUE(test::WaitFor([&] { return view->ScreenSaver()->Held(); }));  // while it plays
    ASSERT_TRUE(test::WaitFor([&] { return ended; }));
    EXPECT_TRUE(test::WaitFor([&] { return !view->ScreenSaver()->Held(); }));
    EXPECT_GT(view->VideoArea()->FramesDrawn(), 0);
    EXPECT_TRUE(view->PositionBar()->isVisible());
    EXPECT_GT(view->PositionBar()->maximum(), 0);
    EXPECT_FALSE(captions.isEmpty());
    EXPECT_TRUE(captions.last().startsWith("Preview [00:0")) << captions.last().toStdString();
}

TEST_F(PreviewGl, KeepsPlayingWhenTheViewFloatsAndGoesFullScreen) {
    player->SetRate(0.25);  // long enough to move the view around
    player->PreviewFile(kClip, 0, true);
    ASSERT_TRUE(framesGrow());

    // Floating moves the widget into another window, which makes a new GL context.
    auto floating = std::make_unique<QWidget>(nullptr, Qt::Tool);
    // Adding the view to this layout reparents it into the floating tool window.
    auto* layout = new QVBoxLayout(floating.get());
    layout->addWidget(view);
    floating->resize(320, 240);
    floating->show();
    // The new window's context has to come up before frames can be counted again.
    ASSERT_TRUE(test::WaitFor([&] { return view->VideoArea()->Rendering(); }));
    EXPECT_TRUE(framesGrowFromStart());

    // Full screen turns the video area into a top-level window of its own, and checks the
    // full-screen action.
    view->ToggleFullScreen();
    EXPECT_EQ(view->CurrentMode(), TPreviewView::FullScreen);
    EXPECT_TRUE(view->FullScreenAction()->isChecked());
    EXPECT_TRUE(view->VideoArea()->isWindow());
    EXPECT_TRUE(framesGrowFromStart());
    // From full screen, Desktop mode swaps which of the two actions is checked.
    view->ToggleDesktop();
    EXPECT_EQ(view->CurrentMode(), TPreviewView::Desktop);
    EXPECT_FALSE(view->FullScreenAction()->isChecked());
    EXPECT_TRUE(view->DesktopAction()->isChecked());
    // Back inside the view: the video area is no longer a window, and frames must keep coming.
    view->LeaveOwnWindow();
    EXPECT_FALSE(view->VideoArea()->isWindow());
    // On failure, the stream prints the player and video-area state needed to tell a stalled
    // player from a stalled output.
    EXPECT_TRUE(framesGrowFromStart())
        << ended << " " << player->CurrentPosition() << " " << player->StopPosition() << " "
        << player->GraphState() << " " << view->VideoArea()->Rendering() << " "
        << view->VideoArea()->isVisible();

    // At normal speed the clip is played from the start to its end once more.
    ended = false;
    player->SetRate(1);
    player->SetCurrentPosition(0);
    player->Play();
    ASSERT_TRUE(test::WaitFor([&] { return ended; }));
    // The view goes back under window before floating is destroyed at the end of the scope.
    // Otherwise it would be deleted with floating, and TearDown relies on it going with window,
    // before the player.
    layout->removeWidget(view);
    view->setParent(window.get());
}

// Auto-play is off, so opening the scripted answer loads the clip but leaves it stopped.
// DefMediaTypes becomes the first entry of the dialog filter.
TEST_F(PreviewGl, OpenAndThePositionBarKeys) {
    config.DefMediaTypes = "*.avi;*.mkv";
    config.PreviewAutoPlay = false;
    prompter.fileDialogAnswers.push_back({kClip});
    bool showAsked = false;
    QObject::connect(view, &TPreviewView::showRequested, view, [&] { showAsked = true; });
    view->OpenAction()->trigger();
    ASSERT_EQ(prompter.fileDialogs.size(), 1);
    EXPECT_TRUE(prompter.fileDialogs[0].filter.startsWith(
        "Default media (*.avi;*.mkv) (*.avi *.mkv);;All video files (*.mpg *.mpeg"));
    EXPECT_TRUE(prompter.fileDialogs[0].filter.contains(" *.mkv *.webm"));  // today's types too
    EXPECT_TRUE(prompter.fileDialogs[0].filter.endsWith(";;All files (*.*) (*)"));
    EXPECT_TRUE(showAsked);
    EXPECT_EQ(player->GraphState(), gsStopped);
    ASSERT_TRUE(test::WaitFor([&] { return view->PositionBar()->maximum() > 0; }));

    // Releasing a key on the bar seeks to where it stands.
    QSlider* bar = view->PositionBar();
    // A key release on the bar, here of Shift, seeks to the bar's value; the value was set
    // directly, so no seek happened before the release.
    bar->setFocus();
    bar->setValue(bar->maximum() / 2);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    // The seek must land within a fifth of a second of half the length.
    const qint64 half = player->StopPosition() / 2;
    EXPECT_TRUE(test::WaitFor([&] {
        return std::abs(player->CurrentPosition() - half) < kUnitsPerSecond / 5;
    })) << player->CurrentPosition()
        << " " << half;

    // Ctrl+Right moves the bar a step and seeks there: from where the bar shows the
    // player, once the bar has caught up with the seek.
    ASSERT_TRUE(test::WaitFor([&] {
        // The bar value scaled back to player units, as SeekTargetOf scales it forward.
        const qint64 shown = player->StopPosition() * bar->value() / bar->maximum();
        return std::abs(shown - player->CurrentPosition()) < kUnitsPerSecond / 5;
    })) << bar->value()
        << " " << player->CurrentPosition();
    const int before = bar->value();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    QApplication::sendEvent(bar, &right);
    EXPECT_EQ(bar->value(), before + 1);
    // Ctrl+Right moved the bar one step, and this is that step in player units.
    const qint64 step = player->StopPosition() * (before + 1) / bar->maximum();
    // The clip has five frames a second: the paused player shows, and reports, the
    // start of the frame the target falls in (0.6 s for 0.7056 s).
    EXPECT_TRUE(test::WaitFor([&] {
        // The lower bound allows one whole frame at five a second plus 1/50 s of slack; the upper
        // bound allows 1/20 s. For a 0.7056 s target that is above 0.4856 s and below 0.7556 s, so
        // the reported 0.6 s passes.
        const qint64 at = player->CurrentPosition();
        return at > step - kUnitsPerSecond / 5 - kUnitsPerSecond / 50 &&
               at < step + kUnitsPerSecond / 20;
    })) << player->CurrentPosition()
        << " " << step;

    // Cancelling the prompt changes nothing.
    view->OpenAction()->trigger();
    // No answer is queued for this second dialog, and the hint still names the clip opened before.
    EXPECT_EQ(player->Hint(), kClip);
}

// The same view is placed in a real dock. The player is declared before the window, so it is
// destroyed after the window and the view it holds.
TEST(PreviewGlDock, PlaysInADockedAndAFloatingPanel) {
    test::ScriptedPrompter prompter;
    QTemporaryDir dir;
    TIniConfig config{dir.filePath("p.ini"), AppPaths::portable(dir.path())};
    TPreviewPlayer player(glOptions());
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    auto* dock = new QDockWidget("Preview", &window);
    auto* view = new TPreviewView(player, config, prompter);
    dock->setWidget(view);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    // The view's caption becomes the dock's title, which is checked once the clip runs.
    QObject::connect(view, &TPreviewView::captionChanged, dock, &QDockWidget::setWindowTitle);
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(test::WaitFor([&] { return view->VideoArea()->Rendering(); }));
    // Restarts from 0 before counting, since the short clip may have ended during the earlier
    // steps.
    auto framesGrow = [&] {
        player.SetCurrentPosition(0);
        player.Play();
        const qint64 before = view->VideoArea()->FramesDrawn();
        return test::WaitFor([&] { return view->VideoArea()->FramesDrawn() > before + 2; });
    };
    player.SetRate(0.5);
    player.PreviewFile(kClip, 0, true);
    EXPECT_TRUE(framesGrow());
    EXPECT_TRUE(test::WaitFor([&] { return dock->windowTitle().startsWith("Preview [00:0"); }));
    // Floating the dock, and docking it again, each re-create the top-level window, so rendering
    // is awaited both times.
    dock->setFloating(true);
    EXPECT_TRUE(test::WaitFor([&] { return view->VideoArea()->Rendering(); }));
    EXPECT_TRUE(framesGrow());
    dock->setFloating(false);
    EXPECT_TRUE(test::WaitFor([&] { return view->VideoArea()->Rendering(); }));
    EXPECT_TRUE(framesGrow());
}

// One action per screen, and the first screen's action starts checked.
TEST_F(PreviewGl, MonitorMenuHasOneItemPerScreen) {
    view->RebuildMonitorMenu();
    const QList<QAction*> items = view->MonitorMenu()->actions();
    ASSERT_EQ(items.size(), QGuiApplication::screens().size());
    EXPECT_EQ(items[0]->text(), "Monitor 1");
    EXPECT_TRUE(items[0]->isChecked());
    view->MonitorFormat = "Bildschirm %s";  // cannot take a number: the default is used
    view->RebuildMonitorMenu();
    EXPECT_EQ(view->MonitorMenu()->actions()[0]->text(), "Monitor 1");
}

// Both objects are destroyed while the clip is running; the test passes if this neither hangs nor
// crashes. TearDown then resets pointers that are already empty.
TEST_F(PreviewGl, EndsPromptlyWhileAFilePlays) {
    player->PreviewFile(kClip, 0, true);
    ASSERT_TRUE(framesGrow());
    window.reset();
    player.reset();
    SUCCEED();
}

}  // namespace

// The attribute must be set before QApplication is built. The numeric locale goes back to "C"
// after QApplication has set the locale from the environment, because libmpv requires a "C"
// numeric locale.
int main(int argc, char** argv) {
    // Floating panels re-create the video's GL context; contexts must share.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Runs only after every test has finished, and before the result is returned.
    pellmora::test::KeepLoadedLibrariesUntilExit();
    return result;
}
