/*
 * Drives the folder-scan window TfrmAlias end to end against a real catalogue. Each test opens it
 * in single-folder or alias mode and lets a scripted prompter answer the folder prompt, then
 * checks the tree model's icons and texts, the buttons, the status bar and the rows an import adds
 * to MAIN_TABLE. The fixture copies one sample clip to three files and stores one catalogue row
 * named KNOWN.avi in another folder, which the scan counts as known.avi. The later tests cover
 * lock waits, stopping, closing, file commands, workspace windows and the alias dialogs.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "app/AppInfo.h"
#include "catalogue/ImportLock.h"
#include "ingest/ui/AliasListUnit.h"
#include "ingest/ui/AliasPropUnit.h"
#include "ingest/ui/AliasUnit.h"
#include "ingest/ui/FolderScanCommands.h"
#include "support/CatalogueFixture.h"
#include "support/PgTestServer.h"
#include "support/ScriptedAliasDialogs.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// Every test copies this clip under new names; the macro is a string literal, so the two literals
// are joined at compile time.
const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";

// Each test gets a fresh catalogue, a temporary media folder, and scripted dialogs and host that
// record what the window asks of them.
struct FolderScanWindow : CatalogueFixture {
    QTemporaryDir media;
    test::ScriptedAliasDialogs dialogs;
    test::ScriptedFolderScanHost host;

    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
        // Windows open at normal size here; the closing test checks that closing a maximized
        // window turns this setting on.
        app->config.NewWndMaximize = false;
        // mkpath creates both films and films/sub in one call.
        QDir(media.path()).mkpath("films/sub");
        ASSERT_TRUE(QFile::copy(kClip, media.filePath("films/new_one.avi")));
        ASSERT_TRUE(QFile::copy(kClip, media.filePath("films/known.avi")));
        ASSERT_TRUE(QFile::copy(kClip, media.filePath("films/sub/deep.avi")));
        // With this row MAIN_TABLE starts at 1, so an import of 2 files leaves a count of 3, and
        // known.avi is shown as known rather than new.
        conn().Execute("INSERT INTO MAIN_TABLE (NAME, ISON_HDD, HDD_FULLNAME) VALUES ('k', 1, ?)",
                       {"/elsewhere/KNOWN.avi"});
    }
    // Windows built in one test share the same prompter, dialogs and host, so queued answers are
    // consumed in order and recorded messages accumulate across windows.
    TFolderScanServices services() {
        return {dm(), app->config, prompter, app->volumes, dialogs, host};
    }
    // The icon of a row is read from the custom IconRole as an int and compared with the Icon
    // constants.
    static int icon(const QModelIndex& i) { return i.data(TAliasTreeModel::IconRole).toInt(); }
    // Returns the column-0 texts of parent's direct children in row order, so tests that compare
    // lists also check the sort order.
    static QStringList texts(const QAbstractItemModel& m, const QModelIndex& parent) {
        QStringList out;
        for (int r = 0; r < m.rowCount(parent); ++r) out << m.index(r, 0, parent).data().toString();
        return out;
    }
};

TEST_F(FolderScanWindow, SingleFolderScansAtOnceAndImportsTheTickedFiles) {
    prompter.fileAnswers << media.filePath("films");
    auto* w = new TfrmAlias(TfrmAlias::SingleFolderMode, "/start", services());
    QPointer<TfrmAlias> guard(w);
    // Fatal reporting aborts the test on the first model consistency violation during the scan or
    // the import.
    QAbstractItemModelTester tester(&w->Model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    w->show();
    // Two event-loop passes let the prompt and scan that the window starts after show run before
    // the checks.
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(prompter.folderPrompts.size(), 1);
    // The prompt receives the caption, the label and the start folder passed to the constructor.
    EXPECT_EQ(prompter.folderPrompts[0], QStringList({"Import...", "Specify folder:", "/start"}));
    EXPECT_EQ(w->windowTitle(), "Import [" + media.filePath("films") + "]");
    // In single-folder mode Update and Edit stay hidden, and Stop is visible only while work runs.
    EXPECT_FALSE(w->btnUpdate->isVisible());
    EXPECT_FALSE(w->btnEdit->isVisible());
    EXPECT_TRUE(w->btnImport->isVisible());
    EXPECT_FALSE(w->btnStop->isVisible());

    const QModelIndex entry = w->Model.index(0, 0);
    EXPECT_EQ(icon(entry), IconScanned);
    EXPECT_TRUE(w->tvAlias->isExpanded(entry));
    // Without subfolders the files show their names only.
    QStringList names = texts(w->Model, entry);
    names.sort();
    EXPECT_EQ(names, QStringList({"known.avi", "new_one.avi"}));
    // Only new_one.avi counts as new: known.avi matches the stored row, and sub/deep.avi is not
    // listed because subfolders are off.
    EXPECT_EQ(w->StatusText->text(), "New: 1");
    EXPECT_TRUE(w->StatusBar->isVisible());
    for (int r = 0; r < 2; ++r) {
        const QModelIndex f = w->Model.index(r, 0, entry);
        EXPECT_EQ(icon(f), f.data().toString() == "known.avi" ? IconFileKnown : IconFileNew);
        EXPECT_EQ(w->MenuFor(f), w->FileMenu);
    }
    EXPECT_EQ(w->MenuFor(entry), w->EntryMenu);

    // The user ticks the known file too; both are imported.
    w->tvAlias->setCurrentIndex(entry);
    // CheckAll on the current entry also ticks known.avi, so 2 rows are imported: 1 stored + 2 =
    // 3, and only the two new ones carry LAST_IMPORTED = 1.
    w->CheckAll(true);
    w->btnImportClick();
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 3);
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE LAST_IMPORTED = 1").toInt(),
              2);
    // The host records each request to show the last imported items; one import produces one
    // showing.
    EXPECT_EQ(host.lastImportedShowings, 1);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Importing process comleted.\rImported 2 items.");
    EXPECT_EQ(prompter.messages[0].caption, kAppTitle);
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Information);
    // After the import the entry turns IconImported and each file turns IconFileKnown, so a second
    // import would start with nothing ticked.
    EXPECT_EQ(icon(entry), IconImported);
    for (int r = 0; r < 2; ++r) EXPECT_EQ(icon(w->Model.index(r, 0, entry)), IconFileKnown);
    EXPECT_FALSE(w->StatusBar->isVisible());
    EXPECT_EQ(w->StatusText->text(), "Ready.");
    w->close();
    QApplication::processEvents();
    // A null guard shows that the window deletes itself after close.
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FolderScanWindow, ACatalogueThatCannotBeReadStopsTheScanInsteadOfTakingAllForNew) {
    conn().Close();
    // Reopening makes the 100 ms busy timeout apply, so the blocked read fails quickly instead of
    // hanging the test.
    conn().BusyTimeoutMs = 100;
    conn().Open();
    // Another program writes the catalogue for the whole scan.
    TDbConnection writer;
    writer.SetConnectionString("Data Source=" + conn().Property(TDbConnection::kDataSource));
    writer.Open();
    // The exclusive transaction stays open until after the scan, so every read the scan makes is
    // blocked.
    writer.Execute("BEGIN EXCLUSIVE");
    prompter.fileAnswers << media.filePath("films");
    auto* w = new TfrmAlias(TfrmAlias::SingleFolderMode, QString(), services());
    QPointer<TfrmAlias> guard(w);
    w->show();
    QApplication::processEvents();
    QApplication::processEvents();
    writer.Execute("COMMIT");
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text,
              "The Database can't be read now, so the found files can't be compared with it.\r"
              "Nothing was scanned.");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Error);
    // The entry gets no children rather than listing every file as new.
    EXPECT_EQ(w->Model.rowCount(w->Model.index(0, 0)), 0);
    EXPECT_FALSE(w->btnStop->isVisible());
    w->btnImport->trigger();
    // The import adds nothing, so only the fixture's row remains.
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 1);
    // The window stays open after the error, so the test deletes it; delete on a null pointer
    // would do nothing.
    delete guard.data();
}

// With no folder answer queued the scripted prompt is cancelled, and the window must close and
// delete itself.
TEST_F(FolderScanWindow, ACancelledFolderPromptClosesTheWindow) {
    auto* w = new TfrmAlias(TfrmAlias::SingleFolderMode, QString(), services());
    QPointer<TfrmAlias> guard(w);
    w->show();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FolderScanWindow, AliasModeScansOnlyTheAliasesAndRebuildsAfterEdit) {
    SaveAliases(dm(), {TAliasInfo("Films", true, "*.avi", media.filePath("films"))}, {});
    TfrmAlias w(TfrmAlias::AliasMode, QString(), services());
    QAbstractItemModelTester tester(&w.Model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Building the tree directly skips show, so no folder prompt is made; the tree gets an Aliases
    // root and a System root.
    ASSERT_TRUE(w.BuildTree());
    ASSERT_EQ(w.Model.rowCount(), 2);
    const QModelIndex aliases = w.Model.index(0, 0);
    const QModelIndex system = w.Model.index(1, 0);
    EXPECT_EQ(aliases.data().toString(), "Aliases");
    EXPECT_EQ(icon(aliases), IconAliasesRoot);
    EXPECT_EQ(system.data().toString(), "System");
    EXPECT_EQ(icon(system), IconSystemRoot);
    EXPECT_EQ(w.MenuFor(aliases), nullptr);
    EXPECT_EQ(texts(w.Model, aliases), QStringList({"Films"}));
    EXPECT_EQ(icon(w.Model.index(0, 0, aliases)), IconNotScanned);
    // System's children are the machine's drives, so their number varies and each one is only
    // checked for IconFixedDrive.
    for (int r = 0; r < w.Model.rowCount(system); ++r)
        EXPECT_EQ(icon(w.Model.index(r, 0, system)), IconFixedDrive);

    // Update scans the alias folders only; the drives under System stay unscanned with no
    // children.
    w.btnUpdateClick();
    const QModelIndex films = w.Model.index(0, 0, aliases);
    EXPECT_EQ(icon(films), IconScanned);
    // With subfolders the files show their full paths, in the order of the paths.
    EXPECT_EQ(texts(w.Model, films),
              QStringList({media.filePath("films/known.avi"), media.filePath("films/new_one.avi"),
                           media.filePath("films/sub/deep.avi")}));
    // With subfolders deep.avi is new as well, so 2 are new while known.avi stays known.
    EXPECT_EQ(w.StatusText->text(), "New: 2");
    for (int r = 0; r < w.Model.rowCount(system); ++r) {
        EXPECT_EQ(icon(w.Model.index(r, 0, system)), IconFixedDrive);
        EXPECT_EQ(w.Model.rowCount(w.Model.index(r, 0, system)), 0);
    }

    // Unticking by the space bar; a ticked file is imported, an unticked one not.
    const QModelIndex deep = w.Model.index(2, 0, films);
    Q_EMIT w.tvAlias->spacePressed(deep);
    // Unticking turns a new file's icon from IconFileNew to IconFileKnown, which is how the tree
    // shows the tick.
    EXPECT_EQ(icon(deep), IconFileKnown);

    // The list dialog's script deletes the stored alias and saves Other; returning true reports
    // the dialog as accepted.
    dialogs.onList = [&] {
        SaveAliases(dm(), {}, {QString::number(1)});
        SaveAliases(dm(), {TAliasInfo("Other", false, "*.mkv", "/nowhere")}, {});
        return true;
    };
    w.btnEditClick();
    EXPECT_EQ(dialogs.listShowings, 1);
    // After editing, the tree is rebuilt from the table, so Films is gone and only Other is
    // listed.
    EXPECT_EQ(texts(w.Model, w.Model.index(0, 0)), QStringList({"Other"}));
}

TEST_F(FolderScanWindow, TheImportShowsNOfMWithTimeLeftAndTheFileShortenedInTheMiddle) {
    const QString longName = QString(180, 'x') + "_end.avi";
    for (const QString& name : {QString("B.avi"), QString("a.avi"), longName})
        ASSERT_TRUE(QFile::copy(kClip, media.filePath("films/" + name)));
    prompter.fileAnswers << media.filePath("films");
    TfrmAlias w(TfrmAlias::SingleFolderMode, QString(), services());
    // A 520-pixel-wide window is too narrow for the long path, which forces it to be shortened in
    // the status text.
    w.resize(520, 300);
    w.show();
    QApplication::processEvents();
    QApplication::processEvents();
    const QModelIndex entry = w.Model.index(0, 0);
    // The scan lists the files by path, whatever order the folder gives them in.
    EXPECT_EQ(texts(w.Model, entry),
              QStringList({"a.avi", "B.avi", "known.avi", "new_one.avi", longName}));

    QStringList bar;
    QStringList status;
    // Each step of the progress bar records its text and the status text at that moment; the bar
    // must be visible at every step.
    QObject::connect(w.ImportBar, &QProgressBar::valueChanged, &w, [&] {
        EXPECT_TRUE(w.ImportBar->isVisible());
        bar << w.ImportBar->text();
        status << w.StatusText->text();
    });
    w.btnImportClick();
    // The new files a.avi, B.avi, new_one.avi and the long one are ticked by default; known.avi is
    // not: 1 stored + 4 = 5.
    ASSERT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 5);
    ASSERT_EQ(bar.size(), 5);  // the start, three files done, the end
    EXPECT_EQ(bar.first(), "0 of 4");
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(QRegularExpression(QString("^%1 of 4, about \\d+ (s|min) left$").arg(i))
                        .match(bar[i])
                        .hasMatch())
            << bar[i].toStdString();
    EXPECT_EQ(bar.last(), "4 of 4");
    // The last file's long path keeps its start and its end.
    const QString last = status[3];
    EXPECT_TRUE(last.startsWith("Now processing: " + media.path().left(4))) << last.toStdString();
    EXPECT_TRUE(last.endsWith("_end.avi")) << last.toStdString();
    // U+2026 is the ellipsis that replaces the middle of the path.
    EXPECT_TRUE(last.contains(QChar(0x2026))) << last.toStdString();
    // The shortened text fits the label width, allowing 2 pixels of slack.
    EXPECT_LE(QFontMetrics(w.StatusText->font()).horizontalAdvance(last),
              w.StatusText->width() + 2);
    EXPECT_FALSE(w.ImportBar->isVisible());
}

TEST_F(FolderScanWindow, StopBeforeTheFirstFileReportsWhatWasImported) {
    prompter.fileAnswers << media.filePath("films");
    TfrmAlias w(TfrmAlias::SingleFolderMode, QString(), services());
    ASSERT_TRUE(w.BuildTree());
    // Update scans without a show, so the queued folder answer is not consumed.
    w.btnUpdateClick();
    QObject::connect(&w.Model, &QAbstractItemModel::dataChanged, &w, [&](const QModelIndex& i) {
        // The first IconImporting change comes before any file is written, so stopping there
        // imports 0 and the stored row stays the only one.
        if (icon(i) == IconImporting) w.btnStopClick();
    });
    w.btnImportClick();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Importing process comleted.\rImported 0 items.");
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 1);
}

TEST_F(FolderScanWindow, OnAServerAnImportWaitsForAnotherOneAndStopEndsTheWait) {
    QString why;
    test::PgTestServer* pg = test::PgTestServer::Instance(&why);
    // Needs a live PostgreSQL server; without one the test is skipped, not failed.
    if (!pg) GTEST_SKIP() << "no PostgreSQL server: " << why.toStdString();
    const QString server = pg->ConnectionString(pg->CreateDatabase());
    conn().Close();
    app->config.ConnStr = server;
    // The catalogue is reopened with the server connection string set just above.
    ASSERT_TRUE(app->lifecycle.OpenCatalogue(0));
    ASSERT_TRUE(conn().IsServer());
    // Another client's import holds the catalogue.
    TDbConnection other;
    other.SetConnectionString(server);
    other.Open();
    auto otherImport = std::make_unique<TImportLock>(other);
    // Another connection holds the import lock, so this window's import must wait.
    ASSERT_TRUE(otherImport->Acquire());

    prompter.fileAnswers << media.filePath("films");
    auto* w = new TfrmAlias(TfrmAlias::SingleFolderMode, QString(), services());
    QPointer<TfrmAlias> guard(w);
    w->show();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_FALSE(guard.isNull());
    // While it waits: first the user stops, then the other import ends.
    bool stopping = true;
    int waits = 0;
    QTimer watch;
    // Polls every 20 ms for the waiting status, then acts once: in the first round it stops the
    // wait, in the second it releases the other import's lock.
    QObject::connect(&watch, &QTimer::timeout, w, [&] {
        if (w->StatusText->text() != "Waiting for another import into this catalogue to end...")
            return;
        ++waits;
        EXPECT_TRUE(w->btnStop->isVisible());
        EXPECT_TRUE(w->StatusBar->isVisible());
        // Stopping the timer limits each round to one action, so waits counts one per import.
        watch.stop();
        if (stopping)
            w->btnStopClick();
        else
            otherImport.reset();
    });
    watch.start(20);
    w->btnImportClick();
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(prompter.messages.isEmpty());
    // The server catalogue is fresh, and the fixture's row is in the first catalogue, so a stopped
    // wait leaves 0 rows and shows no message.
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 0);
    EXPECT_FALSE(w->btnStop->isVisible());

    stopping = false;
    watch.start(20);
    w->btnImportClick();
    EXPECT_EQ(waits, 2);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Importing process comleted.\rImported 2 items.");
    // Once the lock is released, the waiting import goes on and imports the two new files.
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 2);
    w->close();
}

TEST_F(FolderScanWindow, ClosingDuringAnImportStopsItAndClosesAfterwards) {
    prompter.fileAnswers << media.filePath("films");
    auto* w = new TfrmAlias(TfrmAlias::SingleFolderMode, QString(), services());
    QPointer<TfrmAlias> guard(w);
    w->show();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_FALSE(guard.isNull());
    // Maximizing first lets the close record NewWndMaximize = true.
    w->showMaximized();
    QObject::connect(&w->Model, &QAbstractItemModel::dataChanged, w, [&](const QModelIndex& i) {
        // Closing at the first IconImporting change stops the import before any file is written,
        // so only the stored row stays.
        if (icon(i) == IconImporting) w->close();
    });
    w->btnImportClick();
    // The window outlived its own import and went away right after it.
    ASSERT_FALSE(guard.isNull());
    EXPECT_TRUE(app->config.NewWndMaximize);
    QApplication::processEvents();
    // The deferred deletion is delivered explicitly so the window is gone before the guard is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 1);
}

TEST_F(FolderScanWindow, FileCommands) {
    prompter.fileAnswers << media.filePath("films");
    TfrmAlias w(TfrmAlias::SingleFolderMode, QString(), services());
    ASSERT_TRUE(w.BuildTree());
    w.btnUpdateClick();
    // In sorted order the first file under the entry is known.avi.
    const QModelIndex file = w.Model.index(0, 0, w.Model.index(0, 0));
    w.tvAlias->setCurrentIndex(file);
    // Preview waits for the player.
    EXPECT_EQ(w.MenuFor(file), w.FileMenu);
    // Preview stays disabled until the host reports a player, and PreviewSelected does nothing
    // while it is disabled.
    EXPECT_FALSE(w.miPreview->isEnabled());
    w.PreviewSelected();
    EXPECT_TRUE(host.previews.isEmpty());
    host.preview = true;
    // Enablement is refreshed each time the menu is fetched, so MenuFor is called again after
    // host.preview changes.
    w.MenuFor(file);
    EXPECT_TRUE(w.miPreview->isEnabled());
    w.PreviewSelected();
    EXPECT_EQ(host.previews, QStringList({w.Model.FullPath(file)}));

    const QString path = w.Model.FullPath(file);
    QFile::remove(path);
    // After the file is removed, OpenFile warns with the path instead of opening it.
    w.OpenFile();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "File not found:\n\r" + path);
    EXPECT_EQ(prompter.messages[0].caption, "Caution...");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Warning);
}

TEST_F(FolderScanWindow, CheckAliasesKeepsOneAliasWindowInTheWorkspace) {
    QMdiArea area;
    area.show();
    TfrmAlias* first = OpenFolderScanWindow(area, TfrmAlias::AliasMode, QString(), services());
    QApplication::processEvents();
    // A second alias-mode request returns the window already open instead of adding a frame.
    EXPECT_EQ(OpenFolderScanWindow(area, TfrmAlias::AliasMode, QString(), services()), first);
    EXPECT_EQ(area.subWindowList().size(), 1);
    // Two answers are queued, one for each single-folder window's prompt; each request makes its
    // own window.
    prompter.fileAnswers << media.filePath("films") << media.filePath("films");
    TfrmAlias* a = OpenFolderScanWindow(area, TfrmAlias::SingleFolderMode, QString(), services());
    TfrmAlias* b = OpenFolderScanWindow(area, TfrmAlias::SingleFolderMode, QString(), services());
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_NE(a, b);
    EXPECT_EQ(area.subWindowList().size(), 3);
    EXPECT_EQ(b->StatusText->text(), "New: 1");
    // Closing the window closes its frame in the workspace.
    QPointer<QMdiSubWindow> frame = area.subWindowList().last();
    // Closing the frame deletes it and leaves two sub-windows.
    frame->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(area.subWindowList().size(), 2);
}

TEST_F(FolderScanWindow, TheMainWindowCommandsOpenTheWindowsAndShowTheImport) {
    QMdiArea area;
    area.show();
    int shown = 0;
    // The lambda counts requests to show the imported items; CanPreview is false while no preview
    // is available.
    TFolderScanCommands commands(area, dm(), app->config, prompter, app->volumes, [&] { ++shown; });
    EXPECT_FALSE(commands.CanPreview());
    // A dropped folder is offered as the prompt's initial folder.
    prompter.fileAnswers << media.filePath("films");
    TfrmAlias* w = commands.ImportFolderContent(media.filePath("films"));
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(prompter.folderPrompts.size(), 1);
    // The dropped folder appears as the prompt's third part, the initial folder.
    EXPECT_EQ(prompter.folderPrompts[0][2], media.filePath("films"));
    EXPECT_EQ(w->WindowMode(), TfrmAlias::SingleFolderMode);
    w->btnImportClick();
    EXPECT_EQ(shown, 1);
    TfrmAlias* aliases = commands.CheckAliases();
    EXPECT_EQ(aliases->WindowMode(), TfrmAlias::AliasMode);
    // Later CheckAliases calls return the same alias window.
    EXPECT_EQ(commands.CheckAliases(), aliases);
}

// OK is enabled only while name, folder and mask are all non-empty. The mask list starts with *.*,
// and Browse asks for a folder through the prompter.
TEST(AliasProperties, OkNeedsNameFolderAndMask) {
    test::ScriptedPrompter prompter;
    TAliasInfo alias(QString(), false, "*.*", QString());
    TfrmAliasProp dlg("Create new alias...", alias, prompter);
    EXPECT_EQ(dlg.windowTitle(), "Create new alias...");
    EXPECT_FALSE(dlg.OkBtn->isEnabled());
    EXPECT_TRUE(dlg.MaskCombo->findText("*.mkv") >= 0);
    EXPECT_EQ(dlg.MaskCombo->itemText(0), "*.*");
    dlg.NameEdit->setText("Films");
    EXPECT_FALSE(dlg.OkBtn->isEnabled());
    prompter.fileDialogAnswers.push_back({"/media/films"});
    dlg.BrowseBtnClick();
    ASSERT_EQ(prompter.fileDialogs.size(), 1);
    EXPECT_EQ(prompter.fileDialogs[0].caption, "Select folder...");
    EXPECT_EQ(prompter.fileDialogs[0].mode, FileDialogRequest::Folder);
    EXPECT_EQ(dlg.PathEdit->text(), "/media/films");
    EXPECT_TRUE(dlg.OkBtn->isEnabled());
    dlg.MaskCombo->setCurrentText("");
    EXPECT_FALSE(dlg.OkBtn->isEnabled());
    dlg.MaskCombo->setCurrentText("*.avi");
    dlg.SubdirsCheck->setChecked(true);
    EXPECT_EQ(alias.name, "");  // nothing written before "&OK"
    dlg.accept();
    // accept writes every field into the alias at once, with the ticked subfolders giving true.
    EXPECT_EQ(alias, TAliasInfo("Films", true, "*.avi", "/media/films"));
}

// Starts each test with two stored aliases; stored() lists name|path in the order LoadAliases
// returns them.
struct AliasList : CatalogueFixture {
    test::ScriptedAliasDialogs dialogs;
    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
        SaveAliases(dm(),
                    {TAliasInfo("Films", true, "*.avi", "/films"),
                     TAliasInfo("Clips", false, "*.mkv", "/clips")},
                    {});
    }
    QStringList stored() {
        QList<TAliasInfo> rows;
        LoadAliases(dm(), rows);
        QStringList out;
        for (const TAliasInfo& a : rows) out << a.name + "|" + a.path;
        return out;
    }
};

TEST_F(AliasList, ShowsTheStoredAliasesAndStoresOnOkOnly) {
    TfrmAliasList dlg(dm(), prompter, dialogs);
    QAbstractItemModelTester tester(dlg.List->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    dlg.FormShow();
    EXPECT_EQ(dlg.windowTitle(), "Edit aliases...");
    ASSERT_EQ(dlg.List->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.List->headerItem()->text(3), "Include subdirs");
    EXPECT_EQ(dlg.List->topLevelItem(0)->text(3), "yes");
    EXPECT_EQ(dlg.List->topLevelItem(1)->text(3), "no");
    EXPECT_TRUE(dlg.RemoveBtn->isEnabled());

    // Remove, then cancel: the table is unchanged.
    dlg.List->setCurrentItem(dlg.List->topLevelItem(1));
    prompter.answers.push_back(Answer::Yes);
    dlg.RemoveBtnClick();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Delete alias \"Clips\"?");
    EXPECT_EQ(prompter.messages[0].caption, "Confirm...");
    EXPECT_EQ(prompter.messages[0].buttons, MsgButtons::YesNo);
    // reject discards the confirmed removal, so the table keeps both aliases.
    dlg.reject();
    EXPECT_EQ(stored(), QStringList({"Films|/films", "Clips|/clips"}));

    // Edit the first, add one and remove it again before storing, then "&OK".
    dlg.FormShow();
    dlg.List->setCurrentItem(dlg.List->topLevelItem(0));
    dialogs.properties.push_back([](TAliasInfo& a) {
        a.path = "/films2";
        return true;
    });
    dlg.EditBtnClick();
    EXPECT_EQ(dlg.List->topLevelItem(0)->text(1), "/films2");
    dialogs.properties.push_back([](TAliasInfo& a) {
        // A new alias starts with mask *.* and subfolders off.
        EXPECT_EQ(a.mask, "*.*");
        EXPECT_FALSE(a.subfolders);
        a.name = "New";
        a.path = "/new";
        return true;
    });
    dlg.AddBtnClick();
    EXPECT_EQ(dialogs.propertyCaptions, QStringList({"Edit alias...", "Create new alias..."}));
    ASSERT_EQ(dlg.List->topLevelItemCount(), 3);
    dlg.List->setCurrentItem(dlg.List->topLevelItem(2));
    prompter.answers.push_back(Answer::Yes);
    dlg.RemoveBtnClick();
    // The added alias was never stored, so its removal is recorded with an empty key.
    EXPECT_EQ(dlg.Removed(), QStringList({QString()}));
    // A cancelled properties dialog adds nothing.
    dlg.AddBtnClick();
    EXPECT_EQ(dlg.List->topLevelItemCount(), 2);
    dlg.accept();
    // On OK only the edit is stored; the new alias was added and removed before storing, so the
    // table gets no row for it.
    EXPECT_EQ(stored(), QStringList({"Films|/films2", "Clips|/clips"}));
}

}  // namespace
