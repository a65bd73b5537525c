// The main window's Preview panel on a real (virtual) X display: the video area draws through GL.
#include <QApplication>
#include <clocale>

#include "browser/MainWindowPanelsFixture.h"
#include "browser/ui/VideoArea.h"
#include "support/KeepLibraries.h"

using namespace pellmora;
using pellmora::test::kClip;
using pellmora::test::Panels;

// This program runs on a display with GL, so the player draws real video with hardware decoding
// off, and the output becomes ready through the video area.
const bool pellmora::test::kPanelsOnDisplay = true;

namespace {

TEST_F(Panels, PreviewPlaysTheSelectedClipOnlyWhileItsPanelShows) {
    open();
    QDockWidget* dock = previewDock();
    ASSERT_TRUE(dock->isHidden());
    auto* view = child<TPreviewView>("PreviewView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(dock->widget()->findChild<TPreviewView*>(), view);

    select({"clip"});
    EXPECT_TRUE(player.PendingFile().isEmpty());
    EXPECT_EQ(player.GraphState(), gsNoMedia);

    dock->show();
    // 'clip' was selected while the dock was hidden. Selecting 'plain' and then 'clip' again makes
    // a fresh change for the now-shown panel to load.
    select({"plain"});
    select({"clip"});
    EXPECT_EQ(player.PendingFile(), kClip);
    ASSERT_TRUE(test::WaitFor([&] { return player.GraphState() != gsNoMedia; }));
    // The caption follows the player into the dock's title.
    ASSERT_TRUE(test::WaitFor([&] { return dock->windowTitle().startsWith("Preview ["); }))
        << dock->windowTitle().toStdString();

    // A record without a file on disk or network stops the preview.
    select({"plain"});
    EXPECT_EQ(player.GraphState(), gsNoMedia);
    select({"clip"});
    ASSERT_TRUE(test::WaitFor([&] { return player.GraphState() != gsNoMedia; }));

    // Unselected: nothing waits and nothing plays.
    select({});
    EXPECT_TRUE(player.PendingFile().isEmpty());
    EXPECT_EQ(player.GraphState(), gsNoMedia);

    select({"clip"});
    ASSERT_TRUE(test::WaitFor([&] { return player.GraphState() != gsNoMedia; }));
    dock->hide();
    EXPECT_EQ(player.GraphState(), gsNoMedia);
    ASSERT_TRUE(test::WaitFor([&] { return dock->windowTitle() == "Preview"; }));
}

// However the user shows the Preview panel, its picture gets a useful 16:9 area.
TEST_F(Panels, ShownPreviewPanelHasRoomForA16By9Picture) {
    open();
    select({"clip"});
    QWidget* video = child<TPreviewView>("PreviewView")->VideoArea();
    // Width 384 needs a height of at least 384 * 9 / 16 = 216. A 60-pixel strip fails this, and
    // each way of showing the panel must bring the room back.
    const auto roomy = [&] {
        return video->isVisible() && video->width() >= 384 &&
               video->height() >= video->width() * 9 / 16;
    };
    const std::function<void()> shows[] = {
        [&] { previewDock()->toggleViewAction()->trigger(); },
        [&] { child<QAction>("PopupPreviewItem")->trigger(); },
    };
    for (const auto& show : shows) {
        // Left as a strip, then hidden.
        previewDock()->show();
        w->resizeDocks({previewDock()}, {60}, Qt::Vertical);
        // The short wait lets the dock resize take effect before roomy() is checked.
        QTest::qWait(20);
        ASSERT_FALSE(roomy());
        previewDock()->hide();
        show();
        EXPECT_TRUE(test::WaitFor(roomy, 5000)) << video->width() << "x" << video->height();
    }
}

TEST_F(Panels, PreviewCommandAndDoubleClickShowThePanelAndLoadAtOnce) {
    app->config.PreviewDelay = 20000;  // the command does not wait for it
    // With DblClickAction at 2, the double-click below shows the Preview panel and loads the file,
    // as the checks bear out.
    app->config.DblClickAction = 2;
    ASSERT_TRUE(app->config.Save());
    open();
    select({"clip"});
    child<QAction>("PopupPreviewItem")->trigger();
    EXPECT_TRUE(previewDock()->isVisible());
    ASSERT_TRUE(test::WaitFor([&] { return player.GraphState() != gsNoMedia; }));

    previewDock()->hide();
    ASSERT_EQ(player.GraphState(), gsNoMedia);
    w->DataBase().DblClick();
    EXPECT_TRUE(previewDock()->isVisible());
    ASSERT_TRUE(test::WaitFor([&] { return player.GraphState() != gsNoMedia; }));

    // A record whose file is gone leaves the player empty.
    select({"gone"});
    child<QAction>("PopupPreviewItem")->trigger();
    EXPECT_EQ(player.GraphState(), gsNoMedia);
    EXPECT_TRUE(player.PendingFile().isEmpty());
}

TEST_F(Panels, PlayerKeysWorkInTheWholeWindowAndPlayShowsAHiddenPanel) {
    open();
    auto* view = child<TPreviewView>("PreviewView");
    const struct {
        QAction* action;
        const char* keys;
    } keys[] = {{view->PlayAction(), "Ctrl+Shift+X"},
                {view->PauseAction(), "Ctrl+Shift+C"},
                {view->StopAction(), "Ctrl+Shift+V"},
                {view->FullScreenAction(), "Ctrl+Shift+F"},
                {view->DesktopAction(), "Ctrl+Shift+D"}};
    for (const auto& k : keys) {
        // Each action belongs to the window and carries a Ctrl+Shift shortcut, so the keys work
        // wherever focus is. While the panel is hidden, only Play is enabled.
        EXPECT_TRUE(w->actions().contains(k.action)) << k.keys;
        EXPECT_EQ(k.action->shortcut(), QKeySequence(k.keys));
        // Hidden panel: only Play works.
        EXPECT_EQ(k.action->isEnabled(), k.action == view->PlayAction()) << k.keys;
    }

    select({"clip"});
    list()->setFocus();
    w->activateWindow();
    // Keyboard shortcuts fire only in the active window, so the test waits for it to become
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // Ctrl+Shift+X on the list shows the hidden panel and starts playing. After that every player
    // action is enabled, and Ctrl+Shift+C pauses.
    QTest::keyClick(list(), Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(previewDock()->isVisible());
    ASSERT_TRUE(test::WaitFor([&] { return player.GraphState() == gsRunning; }));
    for (const auto& k : keys) EXPECT_TRUE(k.action->isEnabled()) << k.keys;

    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(test::WaitFor([&] { return player.GraphState() == gsPaused; }));
}

}  // namespace

int main(int argc, char** argv) {
    // Qt requires this attribute to be set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // On Unix, QApplication adopts the environment's locale, and libmpv refuses to run unless
    // LC_NUMERIC is "C", so the numeric locale is reset after the app is built.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    pellmora::test::KeepLoadedLibrariesUntilExit();
    return result;
}
