#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <memory>

#include "browser/MainListModel.h"
#include "browser/ui/DataBasePanel.h"
#include "ingest/FolderScan.h"
#include "ingest/ui/AliasUnit.h"
#include "ingest/ui/FolderScanCommands.h"
#include "records/RecordsFixture.h"
#include "records/ui/RecordActions.h"
#include "shell/ui/MainUnit.h"
#include "support/NullPlayer.h"

using namespace pellmora;

namespace {

const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";

// The main window over a catalogue of the fixture, with the record commands wired in.
struct MainWindowRecords : test::RecordsFixture {
    TPreviewPlayer player{test::NullPlayerOptions()};
    std::unique_ptr<TfrmMain> w;

    void open() {
        w = std::make_unique<TfrmMain>(TMainServices{app->config, app->dm, app->lifecycle,
                                                     app->session, prompter, sourceDialogs, volumes,
                                                     program.path(), player});
        ASSERT_FALSE(w->NoCatalogue());
        w->show();  // selects the first row
    }
    QAction* action(const char* name) {
        QAction* a = w->findChild<QAction*>(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    QTreeView* list() { return w->findChild<QTreeView*>("MainListView"); }
    QList<TfrmAlias*> scanWindows() {
        QList<TfrmAlias*> out;
        for (QMdiSubWindow* sub : w->findChild<QMdiArea*>("MDIClient")->subWindowList())
            if (auto* a = qobject_cast<TfrmAlias*>(sub->widget())) out << a;
        return out;
    }
    void drop(const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        QWidget* viewport = list()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
    }
};

TEST_F(MainWindowRecords, CommandsReachTheirHandlers) {
    const QString kept = add("Kept");
    const QString gone = add("Gone");
    open();
    for (const char* name :
         {"ImportFileItem", "PopupEditItem", "PopupDeleteItem", "ImportFolderItem",
          "CheckAliasesItem", "OpenItem", "GSpotItem", "AddItem", "PopupRenameItem"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    for (const char* link : {"Add file to database", "Import folder content", "Check aliases"})
        EXPECT_TRUE(w->findChild<QLabel*>(link)->isEnabled()) << link;

    // Import file: the chosen file becomes a record, confirmed in the edit dialog,
    // and the list shows it alone.
    ASSERT_TRUE(QFile::copy(kClip, files.filePath("New_Clip.avi")));
    prompter.fileAnswers << files.filePath("New_Clip.avi");
    editor.onEdit = [](TMainDataModule&, const EditRecordsRequest&) { return true; };
    action("ImportFileItem")->trigger();
    ASSERT_EQ(editor.edits.size(), 1);
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messageTexts().join("|").toStdString();
    EXPECT_EQ(count(), 3);
    ASSERT_EQ(w->DataBase().Model()->rowCount(), 1);
    EXPECT_EQ(w->DataBase().Model()->Row(0).Caption, "New Clip");

    // Edit: the edit dialog opens for the selected record.
    action("ShowAllItem")->trigger();
    ASSERT_EQ(w->DataBase().Model()->rowCount(), 3);
    const int goneRow = w->DataBase().Model()->RowOfNumber(gone);
    list()->selectionModel()->select(
        w->DataBase().Model()->index(goneRow, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    action("PopupEditItem")->trigger();
    ASSERT_EQ(editor.edits.size(), 2);
    EXPECT_FALSE(editor.edits[1].several);

    // Delete: after Yes the selected record is gone, the others stay.
    prompter.answers.push_back(Answer::Yes);
    action("PopupDeleteItem")->trigger();
    EXPECT_FALSE(exists(gone));
    EXPECT_TRUE(exists(kept));
    EXPECT_EQ(w->DataBase().Model()->rowCount(), 2);

    // Folder import: the folder-scan window opens for the chosen folder.
    QDir(files.path()).mkpath("more");
    prompter.fileAnswers << files.filePath("more");
    action("ImportFolderItem")->trigger();
    ASSERT_EQ(scanWindows().size(), 1);
    EXPECT_EQ(scanWindows()[0]->WindowMode(), TfrmAlias::SingleFolderMode);

    // Check aliases: one alias-mode window, brought back on the next use.
    Q_EMIT w->findChild<QLabel*>("Check aliases")->linkActivated("#");
    action("CheckAliasesItem")->trigger();
    int aliasWindows = 0;
    for (TfrmAlias* a : scanWindows()) aliasWindows += a->WindowMode() == TfrmAlias::AliasMode;
    EXPECT_EQ(aliasWindows, 1);
}

TEST_F(MainWindowRecords, PopupFollowsTheSelection) {
    add("One");
    open();
    auto* popup = w->findChild<QMenu*>("ListPopup");
    ASSERT_TRUE(popup);
    const auto check = [&](bool selected) {
        Q_EMIT popup->aboutToShow();
        for (const char* name : {"PopupEditItem", "PopupOpenItem", "PopupDeleteItem",
                                 "PopupCopyItem", "PopupRenameItem", "PopupOperationsItem"})
            EXPECT_EQ(action(name)->isEnabled(), selected) << name;
        for (const char* name :
             {"PopupRatingItem", "PopupGenreItem", "PopupCategoryItem", "PopupRatingSeparator"})
            EXPECT_EQ(action(name)->isVisible(), selected) << name;
        EXPECT_EQ(w->findChild<QMenu*>("OperationsMenu")->menuAction()->isEnabled(), selected);
        EXPECT_EQ(action("PopupPreviewItem")->isEnabled(), selected);
        // Copying and moving sit in the Operations menu gated above.
        EXPECT_TRUE(action("CopyFilesItem")->isEnabled());
        EXPECT_TRUE(action("MoveFilesItem")->isEnabled());
    };
    check(true);
    list()->selectionModel()->clearSelection();
    check(false);
    // The record submenus are the record commands' own.
    EXPECT_EQ(action("PopupRatingItem")->menu(), w->Records().RatingMenu);
    EXPECT_EQ(action("PopupGenreItem")->menu(), w->Records().GenreMenu);
    EXPECT_EQ(action("PopupCategoryItem")->menu(), w->Records().CategoryMenu);
    QStringList operations;
    for (QAction* a : w->findChild<QMenu*>("OperationsMenu")->actions())
        if (!a->isSeparator()) operations << a->objectName();
    EXPECT_EQ(operations, QStringList({"RenameFileItem", "CopyFilesItem", "MoveFilesItem",
                                       "DeleteFilesRecordsItem", "DeleteFilesPhantomItem"}));
    // The list toolbar's record buttons follow the same rules.
    QStringList buttons;
    for (QAction* a : w->findChild<QToolBar*>("DataBaseToolbar")->actions())
        if (a->text() == "Add..." || a->text() == "Edit..." || a->text() == "Delete")
            buttons << a->text() + (a->isEnabled() ? "+" : "-");
    EXPECT_EQ(buttons, QStringList({"Add...+", "Edit...-", "Delete-"}));
}

// An edit leaves the category choice as it was: "All categories" takes in the category
// the edit made, a chosen category stays chosen and the new one joins the navigator's list.
TEST_F(MainWindowRecords, AnEditKeepsTheCategoryChoice) {
    const QString plain = add("Plain");
    open();
    auto* nav = w->findChild<QToolButton*>("NavItem");
    ASSERT_EQ(nav->text(), "All categories");
    QString category = "Nature";
    editor.onEdit = [&category](TMainDataModule& m, const EditRecordsRequest&) {
        m.MainTable.Edit();
        m.MainTable.FieldByName("CATEGORY").SetAsString(category);
        return true;
    };
    const auto edit = [&](const QString& number) {
        list()->setCurrentIndex(
            w->DataBase().Model()->index(w->DataBase().Model()->RowOfNumber(number), 0));
        action("PopupEditItem")->trigger();
    };
    const auto listed = [&](const QString& number) {
        return w->DataBase().Model()->RowOfNumber(number) >= 0;
    };
    const auto navigatorItems = [&] {
        Q_EMIT nav->menu()->aboutToShow();
        QStringList items;
        for (QAction* a : nav->menu()->actions())
            if (!a->isSeparator()) items << a->text();
        return items;
    };
    edit(plain);
    EXPECT_EQ(nav->text(), "All categories");
    EXPECT_TRUE(listed(plain));
    EXPECT_TRUE(navigatorItems().contains("Nature"));

    // One category chosen: it stays chosen while an edit moves a record to a new one.
    const QString other = add("Other", {{"CATEGORY", "Nature"}});
    for (QAction* a : nav->menu()->actions())
        if (a->text() == "Nature") a->trigger();
    ASSERT_EQ(nav->text(), "Nature");
    ASSERT_TRUE(listed(other));
    category = "Sports";
    edit(other);
    EXPECT_EQ(nav->text(), "Nature");
    EXPECT_FALSE(listed(other));
    EXPECT_TRUE(listed(plain));
    EXPECT_TRUE(navigatorItems().contains("Sports"));
}

// Right after start the list has the keys, and the main menu's keys work wherever the
// focus is in the active window, also with the menu bar hidden.
TEST_F(MainWindowRecords, KeysWorkRightAfterStart) {
    const QString one = add("One");
    open();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_EQ(QApplication::focusWidget(), list());
    ASSERT_TRUE(list()->currentIndex().isValid());
    EXPECT_TRUE(list()->selectionModel()->isRowSelected(list()->currentIndex().row()));
    QTest::keyClick(list(), Qt::Key_F4);
    EXPECT_EQ(editor.edits.size(), 1);

    // "Search in database" (F3) shows the Actions panel.
    w->findChild<QToolBar*>("MenuBar")->hide();
    auto* actions = w->findChild<QDockWidget*>("DockableActionPanel");
    actions->hide();
    w->findChild<QWidget*>("DiscTreeView")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    EXPECT_FALSE(actions->isHidden());
}

TEST_F(MainWindowRecords, TheListTakesDroppedFilesAndFolders) {
    ASSERT_TRUE(QFile::copy(kClip, files.filePath("Window_Drop.avi")));
    add("Existing");
    open();
    drop({QUrl::fromLocalFile(files.filePath("Window_Drop.avi"))});
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messageTexts().join("|").toStdString();
    ASSERT_EQ(w->DataBase().Model()->rowCount(), 1);
    EXPECT_EQ(w->DataBase().Model()->Row(0).Caption, "Window Drop");
    EXPECT_EQ(count(), 2);

    // A dropped folder opens the folder-scan window for it.
    QDir(files.path()).mkpath("more");
    prompter.fileAnswers << files.filePath("more");
    drop({QUrl::fromLocalFile(files.filePath("more"))});
    EXPECT_EQ(scanWindows().size(), 1);
}

TEST_F(MainWindowRecords, DoubleClickRunsTheConfiguredCommand) {
    add("One");
    app->config.DblClickAction = 0;  // edit
    open();
    list()->setCurrentIndex(w->DataBase().Model()->index(0, 0));
    w->DataBase().DblClick();

    EXPECT_EQ(editor.edits.size(), 1);
}

// A record command writes only after the open group of a folder import is
// committed, so that its change never waits on (or rolls back with) the import.
TEST_F(MainWindowRecords, ARecordCommandCommitsTheOpenImportGroupFirst) {
    const QString rated = add("Rated");
    for (const char* name : {"First.avi", "Second.avi"})
        ASSERT_TRUE(QFile::copy(kClip, files.filePath(name)));
    TFolderScan scan(app->dm, prompter, volumes);
    commands->BeforeWrite = [&scan] { EXPECT_TRUE(scan.CommitPending()); };
    QList<TFoundFile> found;
    for (const char* name : {"First.avi", "Second.avi"})
        found << TFoundFile{files.filePath(name), true, false};
    bool ran = false;
    scan.OnProgress = [&](const TScanProgress& p) {
        // Between the two files the first one's group is open.
        if (p.phase != TScanProgress::Importing || !p.path.endsWith("Second.avi")) return;
        commands->SetRating({rated}, 4);
        // Nothing is left open: the group and the rating are both stored.
        EXPECT_THROW(conn().Execute("COMMIT"), EDbError);
        ran = true;
    };
    scan.BeginImport();
    EXPECT_EQ(scan.ImportEntry(found), 2);
    scan.EndImport();
    EXPECT_TRUE(ran);
    EXPECT_EQ(col(rated, "RATING").toInt(), 4);
    EXPECT_EQ(count(), 3);
}

TEST_F(MainWindowRecords, TheMainWindowsRecordCommandsCommitEveryFolderScanWindow) {
    add("One");
    open();
    QDir(files.path()).mkpath("a");
    prompter.fileAnswers << files.filePath("a");
    w->FolderScans().ImportFolderContent();
    w->FolderScans().CheckAliases();
    ASSERT_EQ(scanWindows().size(), 2);
    ASSERT_TRUE(w->Records().Commands.BeforeWrite);
    // With nothing pending it is harmless, and the command goes on.
    w->Records().Commands.BeforeWrite();
    w->Records().RatingClick(2);
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE RATING = 2").toInt(), 1);
}

}  // namespace
