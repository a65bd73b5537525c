/*
 * Exercises the playlist window through its actions, model and view, then through the main
 * window's commands. The PlayListWindow fixture adds five records, A to E, with hard-disk files,
 * and each case builds a fresh window whose OpenAddress only records the address, so playing
 * launches nothing. select and selectedRows act by row on the view's selection model, and titles
 * reads the model's entries in order. MainWindowPlayLists builds the full main window and finds
 * playlist windows among its MDI sub-windows.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>

#include "app/ui/DevCenterUnit.h"
#include "browser/MainListModel.h"
#include "records/RecordsFixture.h"
#include "shell/ui/MainUnit.h"
#include "support/FakeOpener.h"
#include "support/NullPlayer.h"
#include "support/WaitFor.h"
#include "tools/PlayListModel.h"
#include "tools/ui/PlayListUnit.h"

using namespace pellmora;

namespace {

struct PlayListWindow : test::RecordsFixture {
    QStringList numbers;
    std::unique_ptr<TfrmPlayList> list;
    QStringList opened;

    void SetUp() override {
        RecordsFixture::SetUp();
        for (const char* name : {"A", "B", "C", "D", "E"})
            numbers << add(name, {{"ISON_HDD", 1}, {"HDD_FULLNAME", files.filePath(name)}});
        list = makeList();
    }
    std::unique_ptr<TfrmPlayList> makeList() {
        auto l = std::make_unique<TfrmPlayList>(
            TPlayListServices{dm(), app->config, prompter, sourceDialogs, volumes});
        // Every address played is recorded and reported as opened.
        l->OpenAddress = [this](const QString& a) {
            opened << a;
            return true;
        };
        return l;
    }
    QStringList titles() const {
        QStringList t;
        for (const TPlayListEntry& e : list->Model().Entries()) t << e.title;
        return t;
    }
    // Whole rows are selected; an empty list leaves nothing selected.
    void select(std::initializer_list<int> rows) {
        QItemSelectionModel* sel = list->PlayListView->selectionModel();
        sel->clearSelection();
        for (int r : rows)
            sel->select(list->Model().index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QList<int> selectedRows() const {
        QList<int> rows;
        for (const QModelIndex& i : list->PlayListView->selectionModel()->selectedRows())
            rows << i.row();
        // Sorted, so the comparison does not depend on the order in which the selection model
        // returns rows.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(PlayListWindow, RemoveAndCropFollowTheSelectionRule) {
    struct Case {
        const char* command;
        std::initializer_list<int> selected;
        QStringList left;
        QList<int> selectedAfter;
    };
    // After Remove, the row now at the last removed row's place is selected, or the last row when
    // none is left there: {1, 3} leaves A, C, E with row 2 (E) selected, and {3, 4} leaves row 2
    // (C); Crop keeps only the selected rows, so with nothing selected it empties the list.
    const Case cases[] = {
        {"RemoveSelectedItem", {1}, {"A", "C", "D", "E"}, {1}},
        {"RemoveSelectedItem", {1, 3}, {"A", "C", "E"}, {2}},
        {"RemoveSelectedItem", {3, 4}, {"A", "B", "C"}, {2}},
        {"RemoveSelectedItem", {}, {"A", "B", "C", "D", "E"}, {}},
        {"CropSelectedItem", {1, 3}, {"B", "D"}, {1}},
        {"CropSelectedItem", {}, {}, {}},
        {"InvertSelectionItem", {0, 2}, {"A", "B", "C", "D", "E"}, {1, 3, 4}},
        {"SelectAllItem", {2}, {"A", "B", "C", "D", "E"}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // A new window per case, so each case starts from A to E with no earlier removals.
        list = makeList();
        list->AddRecords(numbers);
        select(c.selected);
        list->findChild<QAction*>(c.command)->trigger();
        EXPECT_EQ(titles(), c.left);
        EXPECT_EQ(selectedRows(), c.selectedAfter);
        EXPECT_EQ(list->windowTitle(), QString("PlayList [%1 items]").arg(c.left.size()));
    }
    // The keys of the pop-up.
    EXPECT_EQ(list->RemoveSelectedItem->shortcut(), QKeySequence("Del"));
    EXPECT_EQ(list->CropSelectedItem->shortcut(), QKeySequence("Ctrl+Del"));
    EXPECT_EQ(list->RenameItem->shortcut(), QKeySequence("F2"));
    EXPECT_EQ(list->SelectAllItem->shortcut(), QKeySequence("Ctrl+A"));
}

TEST_F(PlayListWindow, PlayOpensTheAddressAndAsksForADisc) {
    QTemporaryDir disc;
    test::writeFile(disc.filePath("film.avi"), "x");
    // Two CD entries, one whose file exists and one whose file does not: both prompt for the disc,
    // but only the existing file is opened.
    const QString onDisc =
        add("Disc", {{"ISON_CD", 1}, {"CD_FILENAME", disc.filePath("film.avi")}});
    const QString missing = add("Gone", {{"ISON_CD", 1}, {"CD_FILENAME", "/nodisc/x.avi"}});
    list->AddRecords({numbers[0], onDisc, missing});

    list->PlayItem->trigger();  // nothing selected
    EXPECT_TRUE(opened.isEmpty());
    for (int row : {0, 1, 2}) {
        select({row});
        list->PlayListView->setCurrentIndex(list->Model().index(row, 0));
        list->PlayItem->trigger();
    }
    EXPECT_EQ(opened, QStringList({files.filePath("A"), disc.filePath("film.avi")}));
    EXPECT_EQ(sourceDialogs.discPrompts,
              QStringList({"Plaese insert CD with \r\n" + disc.filePath("film.avi"),
                           "Plaese insert CD with \r\n/nodisc/x.avi"}));
    // A double click plays too.
    select({0});
    // The signal is emitted directly in place of a user's double click; it plays row 0 again,
    // giving a third opened address.
    Q_EMIT list->PlayListView->doubleClicked(list->Model().index(0, 0));
    EXPECT_EQ(opened.size(), 3);
}

// An entry the desktop does not open is told with the reason, as a record's file is.
TEST_F(PlayListWindow, PlayTellsAnOpenTheDesktopRefused) {
    const QString film = addWithFile("Film", "film.avi");
    const QString file = files.filePath("film.avi");
    const QString failed = "Cannot open the file:\r\n" + file + "\r\n\r\n";
    const struct {
        int exitCode;  // of xdg-open; -1: there is none
        QString reason;
    } cases[] = {
        {3, "No program is set up to open files of type \"AVI video\" (video/x-msvideo)."},
        {-1,
         "No program for opening files was found on this system (xdg-open, of the xdg-utils "
         "package)."},
    };
    // The window's own opener: the desktop's.
    list = std::make_unique<TfrmPlayList>(
        TPlayListServices{dm(), app->config, prompter, sourceDialogs, volumes});
    // This window is built without the recorder, so FakeOpener's exit code decides the outcome: 3
    // must give the file-type reason with its MIME type, and -1 the reason that no opener exists.
    list->AddRecords({film});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        prompter.messages.clear();
        test::FakeOpener opener(c.exitCode, "xdg-open: no method available");
        select({0});
        list->PlayListView->setCurrentIndex(list->Model().index(0, 0));
        list->PlayItem->trigger();
        // The warning may come only after events run, so events are let run until one appears,
        // failing after WaitFor's 30 s default.
        ASSERT_TRUE(test::WaitFor([&] { return !prompter.messages.isEmpty(); }));
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].text, failed + c.reason);
        EXPECT_EQ(prompter.messages[0].caption, "Caution...");
        EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Warning);
    }
}

TEST_F(PlayListWindow, DropsAddRecordsAndMoveEntries) {
    TPlayListModel& m = list->Model();
    auto records = std::make_unique<QMimeData>();
    // Three lines: C's number, A's number, and 999, which names no record and is skipped, so the
    // drop appends only C and A.
    records->setData("application/x-pellmora-records",
                     (numbers[2] + "\r\n" + numbers[0] + "\r\n999").toUtf8());
    // Row -1 with an invalid parent appends at the end.
    EXPECT_TRUE(m.dropMimeData(records.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    list->AddRecords({numbers[1], numbers[3]});
    EXPECT_EQ(titles(), QStringList({"C", "A", "B", "D"}));

    // Rows dragged within the list stand where they are dropped.
    std::unique_ptr<QMimeData> rows(m.mimeData({m.index(0, 0), m.index(2, 0), m.index(2, 1)}));
    // Rows 0 and 2 (C and B; the two indexes of row 2 count once) move to the end in their order,
    // so C, A, B, D becomes A, D, C, B.
    EXPECT_TRUE(m.dropMimeData(rows.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_EQ(titles(), QStringList({"A", "D", "C", "B"}));
    rows.reset(m.mimeData({m.index(3, 0)}));
    // Dropped on row 0's index, B goes before that row: A, D, C, B becomes B, A, D, C.
    EXPECT_TRUE(m.dropMimeData(rows.get(), Qt::CopyAction, -1, -1, m.index(0, 0)));
    EXPECT_EQ(titles(), QStringList({"B", "A", "D", "C"}));

    // Another playlist's rows mean nothing here.
    auto other = makeList();
    other->AddRecords({numbers[4]});
    rows.reset(other->Model().mimeData({other->Model().index(0, 0)}));
    // Rows dragged from another playlist are refused, and the list stays as it was.
    EXPECT_FALSE(m.canDropMimeData(rows.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_EQ(titles(), QStringList({"B", "A", "D", "C"}));

    // Renaming edits the title only.
    EXPECT_TRUE(m.setData(m.index(0, 0), "New name"));
    // Column 2 holds the address, which cannot be edited; only column 0's title takes new text.
    EXPECT_FALSE(m.setData(m.index(0, 2), "/elsewhere"));
    EXPECT_EQ(m.Entries()[0].title, "New name");
    EXPECT_EQ(m.Entries()[0].fileName, files.filePath("B"));
}

TEST_F(PlayListWindow, DurationColumnFollowsTheTimeStyle) {
    for (int style : {0, 1, 2, 3}) {
        SCOPED_TRACE(style);
        app->config.TimeFormatStyle = style;
        list = makeList();
        list->AddRecords({numbers[0]});
        EXPECT_EQ(list->PlayListView->columnWidth(0), 200);
        // Styles 0 and 1 give an 80-pixel duration column; styles 2 and 3 give a 65-pixel one
        // whose text is right-aligned. The title column stays at 200.
        EXPECT_EQ(list->PlayListView->columnWidth(1), style < 2 ? 80 : 65);
        const QVariant align = list->Model().index(0, 1).data(Qt::TextAlignmentRole);
        EXPECT_EQ(align.isValid() && (align.toInt() & Qt::AlignRight), style >= 2);
    }
    EXPECT_TRUE(list->RelativePathsItem->isChecked());
}

struct MainWindowPlayLists : PlayListWindow {
    TPreviewPlayer player{test::NullPlayerOptions()};
    std::unique_ptr<TfrmMain> w;

    void open() {
        w = std::make_unique<TfrmMain>(TMainServices{app->config, app->dm, app->lifecycle,
                                                     app->session, prompter, sourceDialogs, volumes,
                                                     program.path(), player});
        ASSERT_FALSE(w->NoCatalogue());
        w->show();
    }
    // Only the MDI sub-windows that hold a playlist are returned, in the area's list order.
    QList<TfrmPlayList*> playLists() {
        QList<TfrmPlayList*> out;
        for (QMdiSubWindow* sub : w->findChild<QMdiArea*>("MDIClient")->subWindowList())
            if (auto* p = qobject_cast<TfrmPlayList*>(sub->widget())) out << p;
        return out;
    }
};

TEST_F(MainWindowPlayLists, CommandsOpenPlayListWindows) {
    app->config.NewWndMaximize = false;
    open();
    w->findChild<QAction*>("NewPlayListItem")->trigger();
    ASSERT_EQ(playLists().size(), 1);
    EXPECT_EQ(playLists()[0]->windowTitle(), "PlayList [0 items]");
    EXPECT_EQ(w->findChild<QAction*>("NewPlayListItem")->shortcut(), QKeySequence("F6"));

    auto* view = w->findChild<QTreeView*>("MainListView");
    view->selectionModel()->clearSelection();
    const QAbstractItemModel* model = view->model();
    QStringList picked;
    // The rows are selected as 3 then 1, but the entries must follow the list's row order, 1 then
    // 3.
    for (int r : {3, 1}) {
        view->selectionModel()->select(model->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    for (int r : {1, 3}) picked << model->index(r, 0).data().toString();
    // The pop-up command fills a second window from the selected records.
    w->findChild<QAction*>("PopupPlayListItem")->trigger();
    ASSERT_EQ(playLists().size(), 2);
    TfrmPlayList* filled = playLists()[1];
    QStringList titles;
    for (const TPlayListEntry& e : filled->Model().Entries()) titles << e.title;
    EXPECT_EQ(titles, picked);
    EXPECT_EQ(filled->windowTitle(), "PlayList [2 items]");

    // Closing maximised stores it for the next window.
    auto* frame = qobject_cast<QMdiSubWindow*>(filled->parentWidget());
    // Closing the sub-window while maximised sets NewWndMaximize, which was false at open, and
    // takes that window away.
    frame->showMaximized();
    frame->close();
    EXPECT_TRUE(app->config.NewWndMaximize);
    EXPECT_EQ(playLists().size(), 1);
}

TEST_F(MainWindowPlayLists, HelpAndToolsCommandsReachTheirWindows) {
    // Each augment is written as caption=file; the menu lists the captions in order, with Ctrl+1
    // and Ctrl+2 as keys.
    app->config.Augments = {"Notes=/nowhere/notes.aug", "Clock=/nowhere/clock.aug"};
    open();
    // The augments' menu is made when the settings are applied.
    QStringList items;
    for (QAction* a : w->findChild<QMenu*>("AugmentsMenu")->actions())
        items << a->text() + " " + a->shortcut().toString();
    EXPECT_EQ(items, QStringList({"Notes Ctrl+1", "Clock Ctrl+2"}));

    QList<QUrl> opened;
    // The home page goes through DesktopLinks.openUrl, replaced here so the URL is recorded
    // instead of opened.
    w->DesktopLinks.openUrl = [&](const QUrl& u) {
        opened << u;
        return true;
    };
    w->findChild<QAction*>("HomepageItem")->trigger();
    EXPECT_EQ(opened, QList<QUrl>({QUrl(app->config.HomeSite)}));

    // One developer centre at a time.
    w->findChild<QAction*>("DevCenterItem")->trigger();
    // A second trigger must not add a second centre.
    w->findChild<QAction*>("DevCenterItem")->trigger();
    int centres = 0;
    for (QMdiSubWindow* sub : w->findChild<QMdiArea*>("MDIClient")->subWindowList())
        if (qobject_cast<TfrmDevCenter*>(sub->widget())) ++centres;
    EXPECT_EQ(centres, 1);
}

}  // namespace
