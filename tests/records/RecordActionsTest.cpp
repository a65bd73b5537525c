/*
 * Tests TRecordActions, the list window's record commands, over a real QTreeView and
 * TMainListModel. The test fills the model's rows by hand, so view rows map to catalogue record
 * numbers. Commands read the selection in list order, write through the data module, and report
 * back through the RefreshList and ShowLastImported callbacks, which the fixture only counts.
 * FillRecordFromFile is routed to the importer, so dropped files become real records. The
 * remaining tests cover opening a file with the desktop opener, the popup's enabling rules, and
 * the Add dialog with its options.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>

#include "browser/MainListModel.h"
#include "fileops/FileOpsSupport.h"
#include "records/RecordsFixture.h"
#include "records/ui/AddUnit.h"
#include "records/ui/QtRecordEditor.h"
#include "records/ui/RecordActions.h"
#include "shell/ui/MainUnit.h"
#include "support/FakeOpener.h"

using namespace pellmora;

namespace {

// A real media file that tests copy before opening or dropping it.
const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";

// The list window's side of the record commands over a real view and model.
struct RecordActions : test::RecordsFixture {
    // Parent of the view and the actions, so all of them are destroyed with the fixture. The model
    // is parented to the view.
    QWidget window;
    QTreeView* view = nullptr;
    TMainListModel* model = nullptr;
    TRecordActions* actions = nullptr;
    int refreshes = 0;
    // Counts calls to ShowLastImported; one drop import should call it once.
    int lastImportedShown = 0;

    void SetUp() override {
        RecordsFixture::SetUp();
        view = new QTreeView(&window);
        model = new TMainListModel(view);
        view->setModel(model);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        actions = new TRecordActions({app->dm, prompter, sourceDialogs, volumes, program.path()},
                                     view, model, &window);
        actions->RefreshList = [this] { ++refreshes; };
        actions->ShowLastImported = [this] { ++lastImportedShown; };
        // Lets import commands fill MainTable from a real file through the fixture's importer.
        dm().FillRecordFromFile = [this](TMainDataModule& m, const QString& path) {
            return importer->ImportFileIntoRecord(m.MainTable, path);
        };
    }
    // Each row carries only the record number, parsed from its string form, and a caption; no
    // other row information is set.
    void rows(const QList<QPair<QString, QString>>& numberAndCaption) {
        QVector<TListRow> r;
        for (const auto& p : numberAndCaption) {
            TListRow row;
            row.Info.N = p.first.toLongLong();
            row.Caption = p.second;
            r << row;
        }
        model->SetRows(r);
    }
    // Clears first, so the given rows become the whole selection, each selected as a full row.
    void selectRows(const QList<int>& list) {
        view->selectionModel()->clear();
        for (int r : list)
            view->selectionModel()->select(model->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

TEST_F(RecordActions, OpenGivesTheDesktopsOpenerAnAbsolutePath) {
    test::FakeOpener opener(0);
    // A name that starts with dashes checks that the opener receives an absolute path rather than
    // the bare relative name.
    const QString name = "-rf --help.avi";
    test::writeFile(files.filePath(name), "x");
    const QString n = add("Dash", {{"ISON_HDD", 1}, {"HDD_FULLNAME", name}});
    rows({{n, "Dash"}});
    selectRows({0});
    const QString before = QDir::currentPath();
    // HDD_FULLNAME is relative, so it is resolved against the current directory at click time. The
    // directory is restored right after the click.
    ASSERT_TRUE(QDir::setCurrent(files.path()));
    const QString absolute = QDir::current().absoluteFilePath(name);
    actions->OpenClick();
    QDir::setCurrent(before);
    // The opener runs as a child QProcess; once none is left, its recorded arguments are complete.
    ASSERT_TRUE(test::waitUntil([&] { return actions->findChildren<QProcess*>().isEmpty(); }));
    EXPECT_EQ(test::readFile(opener.args), (absolute + "|").toUtf8());
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// A file that the desktop cannot open is named to the user, with the reason.
TEST_F(RecordActions, AFileTheDesktopCannotOpenIsToldWithTheReason) {
    // Each case pairs the opener's exit code and output with the reason the user should read. The
    // message starts with a fixed line and the path, then a blank line.
    const struct {
        int exitCode;  // of xdg-open; -1: there is none
        QByteArray says;
        QString reason;
    } cases[] = {
        {3, "xdg-open: no method available for opening 'clip.avi'",
         "No program is set up to open files of type \"AVI video\" (video/x-msvideo)."},
        {4, "gio: file:///clip.avi: No application is registered as handling this file",
         "The program set up for files of type \"AVI video\" (video/x-msvideo) reported an "
         "error.\r\ngio: file:///clip.avi: No application is registered as handling this file"},
        {-1,
         {},
         "No program for opening files was found on this system (xdg-open, of the xdg-utils "
         "package)."},
    };
    const QString clip = files.filePath("clip.avi");
    ASSERT_TRUE(QFile::copy(kClip, clip));
    const QString n = add("Clip", {{"ISON_HDD", 1}, {"HDD_FULLNAME", clip}});
    rows({{n, "Clip"}});
    selectRows({0});
    for (const auto& c : cases) {
        prompter.messages.clear();
        test::FakeOpener opener(c.exitCode, c.says);
        actions->OpenClick();
        // Opening is asynchronous, so the test waits for the warning instead of checking right
        // after the click.
        EXPECT_TRUE(test::waitUntil([&] { return !prompter.messages.isEmpty(); })) << c.exitCode;
        ASSERT_EQ(prompter.messages.size(), 1) << c.exitCode;
        EXPECT_EQ(prompter.messages[0].text,
                  "Cannot open the file:\r\n" + clip + "\r\n\r\n" + c.reason);
        EXPECT_EQ(prompter.messages[0].caption, "Caution...");
        EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Warning);
    }
}

TEST_F(RecordActions, RealFileDropsOntoTheListImportTheFiles) {
    ASSERT_TRUE(QFile::copy(kClip, files.filePath("Dropped.avi")));
    // Installs drop handling on the viewport, which is where the drag events are sent.
    actions->AcceptFileDrops(view->viewport());
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(files.filePath("Dropped.avi"))});
    ASSERT_TRUE(mime.hasFormat("text/uri-list"));
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // A nonzero LAST_IMPORTED marks the record that the drop created.
    EXPECT_EQ(conn().ScalarValue("SELECT NAME FROM MAIN_TABLE WHERE LAST_IMPORTED <> 0"),
              "Dropped");
    EXPECT_EQ(lastImportedShown, 1);

    // Text without file names is not taken.
    QMimeData text;
    text.setText("just words");
    QDragEnterEvent other(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &other);
    // A drag whose data holds no file URLs is refused at enter.
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(RecordActions, SelectionTravelsInListOrder) {
    const QString a = add("A"), b = add("B"), c = add("C");
    // Given as C, A, B; after the model's title sort, row 0 is A, row 1 is B and row 2 is C.
    rows({{c, "C"}, {a, "A"}, {b, "B"}});  // the list sorts them by title
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Selected in the order rows 2, 0, yet reported in list order as a then c.
    selectRows({2, 0});
    EXPECT_EQ(actions->SelectedNumbers(), QStringList({a, c}));
    actions->CopyTitlesClick();
    // Titles are joined with "\r\n" and carry no trailing separator.
    EXPECT_EQ(prompter.clipboard, "A\r\nC");
    actions->InvertClick();
    EXPECT_EQ(actions->SelectedNumbers(), QStringList({b}));
    EXPECT_EQ(actions->SelectedRecordNumber(), b);
    actions->SelectAllClick();
    EXPECT_EQ(actions->SelectedNumbers().size(), 3);
    actions->RatingClick(5);
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE RATING = 5").toInt(), 3);
    // One rating change over three records triggers one list refresh, not one per record.
    EXPECT_EQ(refreshes, 1);
}

// With one record selected, the rating and genre entries whose data equals its value are checked;
// with two, none are. The category menu applies to every selected record.
TEST_F(RecordActions, SubmenusMarkTheValueOfASingleSelectedRecord) {
    const QString a = add("A", {{"RATING", 3}, {"GENRE_ID", 0}, {"CATEGORY", "Kids"}});
    const QString b = add("B", {{"RATING", 1}});
    rows({{a, "A"}, {b, "B"}});
    actions->Categories = [] { return QStringList({"Kids", "Travel"}); };
    selectRows({0});
    actions->RatingMenuShow();
    for (QAction* act : actions->RatingMenu->actions())
        EXPECT_EQ(act->isChecked(), act->data().toInt() == 3);
    actions->GenreMenuShow();
    ASSERT_FALSE(actions->GenreMenu->actions().isEmpty());
    EXPECT_EQ(actions->GenreMenu->actions().first()->data().toInt(), 0);
    EXPECT_TRUE(actions->GenreMenu->actions().first()->isChecked());
    selectRows({0, 1});
    actions->RatingMenuShow();
    actions->GenreMenuShow();
    for (QAction* act : actions->RatingMenu->actions()) EXPECT_FALSE(act->isChecked());
    for (QAction* act : actions->GenreMenu->actions()) EXPECT_FALSE(act->isChecked());

    actions->CategoryMenuShow();
    QStringList captions;
    for (QAction* act : actions->CategoryMenu->actions()) captions << act->text();
    // The entries are "Define new..." and "<uncategorised>", then the Categories() list in its
    // given order.
    EXPECT_EQ(captions, QStringList({"Define new...", "<uncategorised>", "Kids", "Travel"}));
    actions->CategoryMenu->actions().at(3)->trigger();
    EXPECT_EQ(col(a, "CATEGORY").toString(), "Travel");
    EXPECT_EQ(col(b, "CATEGORY").toString(), "Travel");
    // "<uncategorised>" stores an empty category.
    actions->CategoryMenu->actions().at(1)->trigger();
    EXPECT_EQ(col(a, "CATEGORY").toString(), "");
    prompter.queryAnswers = {QString("New one")};
    // "Define new..." asks for a name through the prompter and stores the answer; the next trigger
    // has no answer left.
    actions->CategoryMenu->actions().at(0)->trigger();
    EXPECT_EQ(col(b, "CATEGORY").toString(), "New one");
    actions->CategoryMenu->actions().at(0)->trigger();  // cancelled
    EXPECT_EQ(col(b, "CATEGORY").toString(), "New one");
}

TEST_F(RecordActions, PopupEnablingFollowsTheSelection) {
    QMenu popup;
    for (const char* name : {"PopupEditItem", "PopupOpenItem", "PopupDeleteItem", "PopupCopyItem",
                             "PopupRenameItem", "PopupRatingItem", "PopupGenreItem",
                             "PopupCategoryItem", "PopupRatingSeparator", "PopupOperationsItem"})
        popup.addAction(name)->setObjectName(name);
    // With nothing selected, the rating, genre and category entries, including
    // PopupRatingSeparator, are hidden, and the others are disabled.
    UpdateListPopup(&popup, false);
    for (QAction* a : popup.actions()) {
        const QString n = a->objectName();
        if (n.contains("Rating") || n.contains("Genre") || n.contains("Category"))
            EXPECT_FALSE(a->isVisible()) << n.toStdString();
        else
            EXPECT_FALSE(a->isEnabled()) << n.toStdString();
    }
    UpdateListPopup(&popup, true);
    for (QAction* a : popup.actions())
        EXPECT_TRUE(a->isEnabled() && a->isVisible()) << a->objectName().toStdString();
    // Copying and moving queue their jobs on the file-operations list.
    EXPECT_TRUE(actions->CopyFilesItem->isEnabled());
    EXPECT_TRUE(actions->MoveFilesItem->isEnabled());
}

// Next stays disabled and Chosen() stays -1 until an option is picked. Option[2] is aaFolder, and
// Next accepts the dialog.
TEST(AddDialog, NextWaitsForAChoice) {
    TdlgAdd dlg;
    EXPECT_EQ(dlg.windowTitle(), "Import...");
    EXPECT_FALSE(dlg.NextBtn->isEnabled());
    EXPECT_EQ(dlg.Chosen(), -1);
    QStringList captions;
    for (QRadioButton* r : dlg.Option) captions << r->text();
    EXPECT_EQ(captions, QStringList({"Create blank record", "Import file", "Import folder",
                                     "Import Compact Disk", "Check Aliases"}));
    dlg.Option[2]->click();
    EXPECT_TRUE(dlg.NextBtn->isEnabled());
    EXPECT_EQ(dlg.Chosen(), aaFolder);
    // Queued, so the click runs inside exec's loop.
    QTimer::singleShot(0, &dlg, [&] { dlg.NextBtn->click(); });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
}

// The folder and alias options stay disabled while the OpenFolderScan and CheckAliases callbacks
// are unset, and are enabled once both are set. Cancel makes chooseAddAction return -1.
TEST_F(RecordActions, AddOffersOnlyWhatThisBuildCanOpen) {
    QTimer::singleShot(0, qApp, [] {
        // The dialog is created inside chooseAddAction, so it is found as the active modal widget.
        auto* dlg = qobject_cast<TdlgAdd*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        EXPECT_FALSE(dlg->Option[aaFolder]->isEnabled());
        EXPECT_FALSE(dlg->Option[aaAliases]->isEnabled());
        EXPECT_TRUE(dlg->Option[aaBlank]->isEnabled());
        dlg->Option[aaCompactDisk]->click();
        dlg->NextBtn->click();
    });
    EXPECT_EQ(actions->chooseAddAction(), aaCompactDisk);
    actions->OpenFolderScan = [](const QString&) { return true; };
    actions->CheckAliases = [] {};
    QTimer::singleShot(0, qApp, [] {
        auto* dlg = qobject_cast<TdlgAdd*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        EXPECT_TRUE(dlg->Option[aaFolder]->isEnabled());
        EXPECT_TRUE(dlg->Option[aaAliases]->isEnabled());
        dlg->CancelBtn->click();
    });
    EXPECT_EQ(actions->chooseAddAction(), -1);
}

}  // namespace
