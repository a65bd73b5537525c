/*
 * Checks the info sheet window, which renders one catalogue record through an HTML template into a
 * temporary output file with a companion folder and shows it in its HtmlView. The InfoSheetWindow
 * fixture builds sheets directly and reads the written page back. Its tests cover the choice of
 * template and charset and how they are stored in the configuration, fallbacks when templates
 * vanish, EXEC: links, selections that arrive during a navigation, and removal of files on close.
 * InfoSheetFromMainWindow drives the same window through the main window's MDI area, where a sheet
 * can follow the list selection.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTreeView>
#include <utility>

#include "app/IniUnit.h"
#include "app/ui/HtmlView.h"
#include "browser/MainListModel.h"
#include "browser/ui/DataBasePanel.h"
#include "reports/ReportsFixture.h"
#include "reports/ui/InfoSheetUnit.h"
#include "shell/ui/MainUnit.h"
#include "support/NullPlayer.h"

using namespace pellmora;

namespace {

// Template folder that ships with the tests; the trailing slash lets a test append a subfolder
// name directly, as "missing/" below.
const QString kTemplates = PELLMORA_TEST_DIR "/reports/templates/";

struct InfoSheetWindow : test::ReportsFixture {
    // Builds and shows a sheet for record key over the given template folders; tests read
    // OutputFile right after this returns.
    std::unique_ptr<TfrmInfoSheet> open(const QString& key,
                                        const QStringList& folders = {kTemplates}) {
        auto sheet = std::make_unique<TfrmInfoSheet>(dm(), app->config, prompter, folders, key);
        sheet->show();
        return sheet;
    }
    // Reads the page as Latin-1, so every byte maps to one character and markup checks work
    // whatever charset the page was written in.
    static QString page(const TfrmInfoSheet& s) {
        return QString::fromLatin1(test::readFile(s.OutputFile()));
    }
};

TEST_F(InfoSheetWindow, TemplatesCharsetsAndCleanUp) {
    // Lower-case "plain" still selects the entry shown as "Plain", so the stored name is matched
    // without regard to case.
    app->config.InfoSheetDefTemplate = "plain";
    app->config.InfoSheetDefCharset = "iso-8859-1";
    auto sheet = open("3");
    const QString output = sheet->OutputFile();
    const QString companion = sheet->CompanionFolder();
    EXPECT_TRUE(QFileInfo(output).fileName().startsWith("exp"));
    // The title carries the raw record name; only the page body is HTML-encoded, as the check
    // below shows.
    EXPECT_EQ(sheet->windowTitle(), "InfoSheet [<script>alert(1)</script> & Co]");
    QComboBox* templates = sheet->TemplateCombo();
    ASSERT_EQ(templates->count(), 3);  // the folder without a page is not offered
    EXPECT_EQ(templates->itemText(0), "Default");
    EXPECT_EQ(templates->currentText(), "Plain");
    EXPECT_TRUE(page(*sheet).contains("<h1>&lt;script&gt;alert(1)&lt;/script&gt; &amp; Co"));
    // The template's stylesheet ends up in the companion folder beside the output file.
    EXPECT_TRUE(QFileInfo(companion + "/sheet.css").isFile());
    EXPECT_EQ(sheet->Browser()->CurrentUrl(), QUrl::fromLocalFile(output));
    EXPECT_TRUE(prompter.messages.isEmpty());

    // Switching the combo rewrites the page at once; index 0 is the built-in page, whose Name row
    // is checked here.
    templates->setCurrentIndex(0);
    EXPECT_TRUE(page(*sheet).contains("<TH>Name:</TH> &lt;script&gt;"));
    // Editing the charset text also rewrites the page, with the new name in its meta tag.
    sheet->CharsetCombo()->setEditText("windows-1251");
    EXPECT_TRUE(page(*sheet).contains("charset=windows-1251\""));

    // Closing stores the chosen template and charset as the new defaults; destroying the window
    // then deletes both the output file and its companion folder.
    sheet->close();
    EXPECT_EQ(app->config.InfoSheetDefTemplate, "Default");
    EXPECT_EQ(app->config.InfoSheetDefCharset, "windows-1251");
    sheet.reset();
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_FALSE(QFileInfo::exists(companion));
}

TEST_F(InfoSheetWindow, UnknownTemplateSettingAndVanishedFolderFallBack) {
    // A stored template name that is no longer offered falls back to "Default"; a template folder
    // that does not exist leaves only that built-in entry, so the count is 1.
    app->config.InfoSheetDefTemplate = "Gone";
    auto sheet = open("1", {kTemplates + "missing/"});
    EXPECT_EQ(sheet->TemplateCombo()->currentText(), "Default");
    EXPECT_EQ(sheet->TemplateCombo()->count(), 1);
    // Record 1 has rating 4 in ReportsFixture.
    EXPECT_TRUE(page(*sheet).contains("<TH>Rating:</TH> 4<BR>"));

    // A template whose folder went after the list was filled: the page stays, the user is told.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Brief"));
    test::writeFile(dir.path() + "/Brief/index.htm", "<p>%NAME%</p>");
    auto brief = open("1", {dir.path()});
    const QString before = page(*brief);
    ASSERT_TRUE(QDir(dir.path() + "/Brief").removeRecursively());
    // Choosing Brief now fails to read its index.htm: the earlier page is kept and a single error
    // box names the file.
    brief->TemplateCombo()->setCurrentText("Brief");
    EXPECT_EQ(page(*brief), before);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].caption, "Error...");
    EXPECT_TRUE(prompter.messages[0].text.contains("index.htm"));
}

// An EXEC: link starts its target only from the page made of a template.
TEST_F(InfoSheetWindow, ExecLinksRunOnlyFromTheTemplatePage) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Runner/.files"));
    test::writeFile(dir.path() + "/Runner/index.htm", "<a href=\"EXEC:/usr/bin/true\">run</a>");
    test::writeFile(dir.path() + "/Runner/.files/other.htm", "<p>other</p>");
    app->config.InfoSheetDefTemplate = "Runner";
    auto sheet = open("1", {dir.path()});
    QStringList started;
    // ExecLauncher is handed each EXEC: target; here it only records them.
    sheet->ExecLauncher = [&](const QString& t) { started << t; };
    HtmlView& view = *sheet->Browser();

    // Both spellings of the scheme are accepted and the target is percent-decoded, so
    // "exec:/opt/a%20b" starts "/opt/a b". The view itself stays on the output file.
    view.Navigate(QUrl("EXEC:/usr/bin/true"));
    view.Navigate(QUrl("exec:/opt/a%20b"));
    EXPECT_EQ(started, (QStringList{"/usr/bin/true", "/opt/a b"}));
    EXPECT_EQ(view.CurrentUrl(), QUrl::fromLocalFile(sheet->OutputFile()));

    // Another page, reached through a link: its EXEC: links are not followed.
    view.Navigate(sheet->CompanionFolder() + "/other.htm");
    view.Navigate(QUrl("EXEC:/usr/bin/true"));
    // Nor those of the built-in page.
    sheet->TemplateCombo()->setCurrentIndex(0);
    view.Navigate(QUrl("EXEC:/usr/bin/true"));
    // Only the two launches made from the template page were recorded.
    EXPECT_EQ(started.size(), 2);
}

// A selection that comes while a page is being made is dropped, not queued.
TEST_F(InfoSheetWindow, SelectionDuringANavigationIsDropped) {
    // Runs the pending callback once, from inside the message request; std::exchange clears it
    // first, so a nested message would not run it again.
    struct NestingPrompter : test::ScriptedPrompter {
        std::function<void()> during;
        Answer message(const QString& text, const QString& caption, MsgIcon icon,
                       MsgButtons buttons) override {
            if (during) std::exchange(during, nullptr)();
            return ScriptedPrompter::message(text, caption, icon, buttons);
        }
    } nesting;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Brief"));
    test::writeFile(dir.path() + "/Brief/index.htm", "<p>%NAME%</p>");
    app->config.InfoSheetDefTemplate = "Brief";
    TfrmInfoSheet sheet(dm(), app->config, nesting, {dir.path()}, "1");
    sheet.show();
    QString selected = "4";
    sheet.ListSelection = [&] { return selected; };
    // Turning Follow on picks up ListSelection at once, so the sheet shows record 4 before any
    // FollowSelection call.
    sheet.FollowAction()->setChecked(true);
    EXPECT_EQ(sheet.Record().key, "4");

    // The template goes; its error box is up when the list moves on to record 7.
    ASSERT_TRUE(QDir(dir.path() + "/Brief").removeRecursively());
    // Runs while the error box for record 2 is up: the nested FollowSelection for record 7 is
    // dropped, so Record stays 2 and only one message is counted.
    nesting.during = [&] {
        selected = "7";
        sheet.FollowSelection();
    };
    // With Brief removed, following record 2 fails to build the page and asks the prompter, which
    // fires during; the record still becomes 2.
    selected = "2";
    sheet.FollowSelection();
    EXPECT_EQ(sheet.Record().key, "2");
    EXPECT_EQ(nesting.messages.size(), 1);

    // Once the box is gone, the next selection is followed again.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Brief"));
    test::writeFile(dir.path() + "/Brief/index.htm", "<p>%NAME%</p>");
    selected = "7";
    sheet.FollowSelection();
    EXPECT_EQ(sheet.Record().key, "7");
    // Record 7 is named "Bad rate" in ReportsFixture.
    EXPECT_TRUE(page(sheet).contains("<p>Bad rate</p>"));
}

// Closed from inside its own navigation, the sheet still leaves nothing behind.
TEST_F(InfoSheetWindow, ClosedDuringANavigationLeavesNoFiles) {
    app->config.InfoSheetDefTemplate = "Plain";
    // Released because deleteLater owns the window from here on; keeping the unique_ptr would
    // delete it a second time.
    auto* sheet = open("1").release();
    const QString output = sheet->OutputFile();
    const QString companion = sheet->CompanionFolder();
    ASSERT_TRUE(QFileInfo(companion).isDir());
    QObject::connect(sheet->Browser(), &HtmlView::NavigateComplete, sheet,
                     [sheet] { sheet->deleteLater(); });
    // Deletion is requested from inside the navigation that Refresh starts; sendPostedEvents then
    // runs it, and both files must be gone afterwards.
    sheet->Refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_FALSE(QFileInfo::exists(companion));
}

struct InfoSheetFromMainWindow : test::ReportsFixture {
    TPreviewPlayer player{test::NullPlayerOptions()};
    std::unique_ptr<TfrmMain> w;

    // The configuration is saved with the test template folder and the Default template before the
    // main window is built from it. All categories are selected and the list refreshed so that
    // every record has a row.
    void SetUp() override {
        ReportsFixture::SetUp();
        app->config.SheetTemplatesFolder = kTemplates;
        app->config.InfoSheetDefTemplate = "Default";
        ASSERT_TRUE(app->config.Save());
        w = std::make_unique<TfrmMain>(
            TMainServices{app->config, app->dm, app->lifecycle, app->session, app->prompter,
                          sourceDialogs, app->volumes, app->paths.programDir(), player});
        ASSERT_FALSE(w->NoCatalogue());
        w->show();
        w->Browser().SelectAllCategories();
        w->DataBase().RefreshList();
    }
    // Linear search on NumberRole; it returns -1 when the number is absent, which gives an invalid
    // index, so select's ASSERT fails and names the number.
    int rowOf(const QString& number) {
        TMainListModel* m = w->DataBase().Model();
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->index(i, 0).data(TMainListModel::NumberRole).toString() == number) return i;
        return -1;
    }
    // Each setCurrentIndex with Select|Rows adds a row, so several records end up selected and the
    // last one is current.
    void select(const QStringList& numbers) {
        QAbstractItemView* list = w->DataBase().ListView();
        list->clearSelection();
        for (const QString& n : numbers) {
            const QModelIndex i = w->DataBase().Model()->index(rowOf(n), 0);
            ASSERT_TRUE(i.isValid()) << n.toStdString();
            list->selectionModel()->setCurrentIndex(
                i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    QList<TfrmInfoSheet*> sheets() {
        QList<TfrmInfoSheet*> out;
        for (QMdiSubWindow* s : w->findChild<QMdiArea*>()->subWindowList())
            if (auto* sheet = qobject_cast<TfrmInfoSheet*>(s->widget())) out << sheet;
        return out;
    }
};

// One sheet per selected record; Follow works with the description panel hidden.
TEST_F(InfoSheetFromMainWindow, OpensASheetPerRecordAndFollowsTheList) {
    w->findChild<QDockWidget*>("DockableDiscPanel")->hide();
    select({"7", "1"});
    w->findChild<QAction*>("InfoSheetItem")->trigger();
    QList<TfrmInfoSheet*> open = sheets();
    ASSERT_EQ(open.size(), 2);
    // The tests do not rely on the order of sheets in the MDI area, so the keys are sorted before
    // comparing.
    QStringList keys{open[0]->Record().key, open[1]->Record().key};
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"1", "7"}));

    TfrmInfoSheet* sheet = open[0];
    sheet->FollowAction()->setChecked(true);
    select({"4"});
    EXPECT_EQ(sheet->Record().key, "4");
    // The rebuilt page holds record 4, whose name is "Empty".
    EXPECT_TRUE(QString::fromLatin1(test::readFile(sheet->OutputFile())).contains("> Empty<BR>"));
    EXPECT_EQ(open[1]->Record().key == "4", false);  // Follow is per window

    // With nothing selected, a following sheet blanks its view to about:blank.
    w->DataBase().ListView()->clearSelection();
    EXPECT_EQ(sheet->Browser()->CurrentUrl(), QUrl("about:blank"));
    const QStringList outputs{open[0]->OutputFile(), open[1]->OutputFile()};
    // Closing the subwindows only schedules their deletion; the deferred deletes must run before
    // the output files are gone.
    w->findChild<QMdiArea*>()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QString& f : outputs) EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
}

}  // namespace
