// Child windows in the real main window at its first size, on a virtual 1600x1000 display.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <functional>

#include "browser/ui/DataBasePanel.h"
#include "shell/ui/MainUnit.h"
#include "support/CatalogueFixture.h"
#include "support/NullPlayer.h"
#include "support/WaitFor.h"

using namespace pellmora;

namespace {

struct ChildWindowRoom : test::CatalogueFixture {
    TPreviewPlayer player{test::NullPlayerOptions()};
    std::unique_ptr<TfrmMain> w;

    void SetUp() override {
        CatalogueFixture::SetUp();
        const QString path = newCatalogue();
        patch(path, {"INSERT INTO MAIN_TABLE (NAME) VALUES ('Film')"});
        app->config.ConnStr = BuildJetConnectionString(path);
        ASSERT_TRUE(app->config.Save());
        w = std::make_unique<TfrmMain>(
            TMainServices{app->config, app->dm, app->lifecycle, app->session, app->prompter,
                          sourceDialogs, app->volumes, app->paths.programDir(), player});
        ASSERT_FALSE(w->NoCatalogue());
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // The first showing's dock sizes are given for a second after it.
        ASSERT_TRUE(
            test::WaitFor([this] { return !w->findChild<QObject*>("pellmoraPendingDockSizes"); }));
        QCoreApplication::processEvents();
    }
    QMdiArea* area() const { return w->findChild<QMdiArea*>("MDIClient"); }
    QDockWidget* dock(const char* name) const { return w->findChild<QDockWidget*>(name); }
    // Closes a child window and lets it go, as the event loop would.
    bool closeChild(QMdiSubWindow* child) {
        child->close();
        return test::WaitFor([this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return area()->subWindowList().isEmpty();
        });
    }
};

// Every child window opens with room to work and every toolbar command on show.
TEST_F(ChildWindowRoom, EachChildWindowHasRoomAndShowsItsWholeToolbars) {
    ASSERT_EQ(w->screen()->availableGeometry().size(), QSize(1600, 1000));
    ASSERT_EQ(w->size(), QSize(1280, 800));
    QDockWidget* list = dock("DockableDataPanel");
    QDockWidget* actions = dock("DockableActionPanel");
    const int listWidth = list->width(), actionsWidth = actions->width();
    // Without a child the list has the room it was given at the first start.
    EXPECT_LT(area()->width(), TfrmMain::kChildRoom.width());
    auto* view = list->findChild<QTreeView*>("MainListView");
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);

    const std::pair<const char*, std::function<void()>> windows[] = {
        {"InfoSheet", [this] { w->InfoSheetItemClick(); }},
        {"Record", [this] { w->RecordItemClick(); }},
        {"PlayList", [this] { w->NewPlayListItemClick(); }},
        {"Browser", [this] { w->NewBrowserItemClick(); }},
        {"FtpClient", [this] { w->NewFtpClientItemClick(); }},
        {"Codecs", [this] { w->CodecListItemClick(); }},
        {"FileOperations", [this] { w->FileOperationsWindow(); }},
        {"DevCenter", [this] { w->DevCenterItemClick(); }},
    };
    for (const auto& [kind, open] : windows) {
        SCOPED_TRACE(kind);
        open();
        QMdiSubWindow* child = area()->activeSubWindow();
        ASSERT_NE(child, nullptr);
        ASSERT_EQ(child->property("windowKind").toString(), kind);
        QTest::qWait(50);
        QCoreApplication::processEvents();
        EXPECT_GE(child->widget()->width(), TfrmMain::kChildRoom.width());
        EXPECT_GE(child->widget()->height(), TfrmMain::kChildRoom.height());
        // The panels only gave way: they are all still there.
        EXPECT_TRUE(list->isVisible() && actions->isVisible());
        EXPECT_GT(list->width(), 200);
        // A command the toolbar had no room for would hide in its overflow.
        for (QToolBar* bar : child->widget()->findChildren<QToolBar*>()) {
            if (!bar->isVisible()) continue;
            for (QAction* a : bar->actions()) {
                QWidget* shown = bar->widgetForAction(a);
                if (!a->isVisible() || a->isSeparator()) continue;
                EXPECT_TRUE(shown && shown->isVisible())
                    << bar->objectName().toStdString() << ": "
                    << (a->text().isEmpty() && shown ? shown->objectName() : a->text())
                           .toStdString();
            }
        }
        ASSERT_TRUE(closeChild(child));
        // The last child gone, the list and the actions get their room back.
        EXPECT_TRUE(test::WaitFor([&] {
            return list->width() == listWidth && actions->width() == actionsWidth;
        })) << list->width()
            << " " << actions->width();
    }
}

// A width the user gave the panels while a child was open is theirs: it stays.
TEST_F(ChildWindowRoom, PanelsTheUserResizedKeepTheirSize) {
    QDockWidget* list = dock("DockableDataPanel");
    QDockWidget* actions = dock("DockableActionPanel");
    w->NewBrowserItemClick();
    QMdiSubWindow* child = area()->activeSubWindow();
    ASSERT_NE(child, nullptr);
    QCoreApplication::processEvents();
    w->resizeDocks({list}, {300}, Qt::Horizontal);
    QCoreApplication::processEvents();
    const int chosen = list->width();
    ASSERT_TRUE(closeChild(child));
    QTest::qWait(50);
    EXPECT_EQ(list->width(), chosen);
    EXPECT_TRUE(actions->isVisible());
}

}  // namespace
