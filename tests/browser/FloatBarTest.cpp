/*
 * Checks TfrmFloatBar, a small top-level tool window showing an icon. The tests cover its window
 * flags, the transparency actions that set the opacity and store an alpha value in the config, and
 * its start position. That position is saved to the ini file when the bar is destroyed and kept
 * inside the work area when read back. They also cover the signals for double-click, the menu
 * items and dropped files. The fixture keeps the ini file in a temporary folder, and workArea() is
 * the primary screen's available geometry.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/IniFile.h"
#include "app/IniUnit.h"
#include "browser/ui/FloatUnit.h"

using namespace pellmora;

namespace {

class FloatBarTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AppPaths paths = AppPaths::portable(dir.path());
    TIniConfig config{dir.path() + "/pellmora.ini", paths};
    QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DriveCDIcon);
    QRect workArea() const { return QApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(FloatBarTest, AFramelessToolWindowOnTopWithTheIconSize) {
    TfrmFloatBar bar(config, icon);
    EXPECT_EQ(bar.windowTitle(), "Pellmora Bar");
    EXPECT_EQ(bar.size(), QSize(36, 36));
    const Qt::WindowFlags flags = bar.windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    // Masking and comparing for equality checks that the window type is exactly Tool, not just
    // that some bits are shared.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);  // no taskbar entry
    EXPECT_EQ(bar.parentWidget(), nullptr);
}

TEST_F(FloatBarTest, TransparencyItemsSetAndStoreTheAlphaValue) {
    // Alpha runs from 0 to 255, and the opacity is alpha / 255; for example, 77 gives about 0.30.
    config.FloatBarTransparency = 77;
    TfrmFloatBar bar(config, icon);
    EXPECT_NEAR(bar.windowOpacity(), 77 / 255.0, 0.01);
    const struct {
        const char* item;
        int alpha;
    } cases[] = {{"Transparency30Item", 76},
                 {"Transparency50Item", 128},
                 {"Transparency90Item", 230},
                 {"Transparency100Item", 255}};
    for (const auto& c : cases) {
        QAction* a = bar.findChild<QAction*>(c.item);
        ASSERT_TRUE(a) << c.item;
        a->trigger();
        EXPECT_EQ(config.FloatBarTransparency, c.alpha);
        // The triggered item becomes the checked one.
        EXPECT_TRUE(a->isChecked());
        EXPECT_NEAR(bar.windowOpacity(), c.alpha / 255.0, 0.01);
    }
}

TEST_F(FloatBarTest, StartsAtItsDefaultPlaceThenTheSavedOneKeptOnScreen) {
    const QRect wa = workArea();
    {
        TfrmFloatBar bar(config, icon);
        bar.PlaceAtStart();
        // The default place is one eighth of the work area in from its bottom-right corner. For a
        // 1920x1080 area at 0,0: x = 1920 - 36 - 240 = 1644 and y = 1080 - 36 - 135 = 909.
        EXPECT_EQ(bar.pos(), QPoint(wa.right() + 1 - 36 - wa.width() / 8,
                                    wa.bottom() + 1 - 36 - wa.height() / 8));
        bar.move(wa.x() + 100, wa.y() + 120);
    }  // saved when destroyed
    IniFile ini(config.FileName());
    EXPECT_EQ(ini.value("Float_Bar", "frmFloatBar_Left"), QString::number(wa.x() + 100));
    EXPECT_EQ(ini.value("Float_Bar", "frmFloatBar_Top"), QString::number(wa.y() + 120));
    {
        TfrmFloatBar bar(config, icon);
        bar.PlaceAtStart();
        EXPECT_EQ(bar.pos(), QPoint(wa.x() + 100, wa.y() + 120));
    }
    // Saved on a monitor that has gone.
    ini.load(config.FileName());
    ini.setValue("Float_Bar", "frmFloatBar_Left", QString::number(wa.right() + 2000));
    ini.setValue("Float_Bar", "frmFloatBar_Top", "-300");
    ASSERT_TRUE(ini.save());
    TfrmFloatBar bar(config, icon);
    bar.PlaceAtStart();
    // A saved place off the screen is pulled 20 pixels inside the work area: past the right edge
    // it goes to right + 1 - 36 - 20, and above the top it goes to y + 20.
    EXPECT_EQ(bar.pos(), QPoint(wa.right() + 1 - 36 - 20, wa.y() + 20));
}

TEST_F(FloatBarTest, DoubleClickRestoresAndDropsHandFilesOver) {
    TfrmFloatBar bar(config, icon);
    bar.show();
    QSignalSpy restore(&bar, &TfrmFloatBar::restoreRequested);
    QSignalSpy exit(&bar, &TfrmFloatBar::exitRequested);
    // A double-click and the Restore item emit the same signal.
    QTest::mouseDClick(&bar, Qt::LeftButton);
    EXPECT_EQ(restore.count(), 1);
    bar.findChild<QAction*>("FloatRestoreItem")->trigger();
    EXPECT_EQ(restore.count(), 2);
    bar.findChild<QAction*>("FloatExitItem")->trigger();
    EXPECT_EQ(exit.count(), 1);

    QSignalSpy dropped(&bar, &TfrmFloatBar::filesDropped);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/films/a.avi"), QUrl("http://example.com/b.avi"),
                  QUrl::fromLocalFile("/films/c d.mpg")});
    // The drag is accepted for URL data, so the drop that follows is handled.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &drop);
    ASSERT_EQ(dropped.count(), 1);
    // Only local files are passed on, in order. The http URL is left out, and the space in the
    // path is kept.
    EXPECT_EQ(dropped[0][0].toStringList(), QStringList({"/films/a.avi", "/films/c d.mpg"}));
}

}  // namespace
