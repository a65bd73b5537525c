/*
 * Checks the report windows and commands. These are the statistics and database information
 * windows, which write temporary pages and show them in HtmlView, and the HTML list export
 * command, run with a recording opener and with the desktop opener. HtmlView itself and the main
 * window's report actions are checked too. Windows are built directly on the ReportsFixture
 * catalogue or reached through TfrmMain, and each report is read back from the file it writes.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>
#include <QToolButton>

#include "app/ui/HtmlView.h"
#include "browser/MainListModel.h"
#include "browser/ui/DataBasePanel.h"
#include "reports/ReportOpener.h"
#include "reports/ReportsFixture.h"
#include "reports/Statistics.h"
#include "reports/ui/DBInfoUnit.h"
#include "reports/ui/DesktopReportOpener.h"
#include "reports/ui/HtmlExportCommand.h"
#include "reports/ui/StatsUnit.h"
#include "shell/ui/MainUnit.h"
#include "support/FakeOpener.h"
#include "support/NullPlayer.h"
#include "support/WaitFor.h"

using namespace pellmora;

namespace {

// Opener that only records each file it is given and reports success.
struct RecordingOpener : TReportOpener {
    QStringList opened;
    bool OpenReport(const QString& file) override {
        opened << file;
        return true;
    }
};

using ReportWindows = test::ReportsFixture;

TEST_F(ReportWindows, StatisticsAnswerTheirOwnLinksAndCleanUp) {
    QString output;
    {
        TfrmStats stats(dm(), app->config, prompter);
        output = stats.OutputFile();
        HtmlView& view = *stats.Browser();
        const QUrl page = QUrl::fromLocalFile(output);
        EXPECT_EQ(view.CurrentUrl(), page);
        EXPECT_TRUE(view.toPlainText().contains("By Location (HDD, CD, LAN, FTP)"));

        // A link in the page: made here, and the browser stays on the one output file.
        Q_EMIT view.anchorClicked(QUrl("stats:GENRE?phantom=0"));
        EXPECT_EQ(stats.Pages().CurrentRequest(), "GENRE?phantom=0");
        EXPECT_EQ(view.CurrentUrl(), page);
        EXPECT_TRUE(test::readFile(output).contains("<a href=\"stats:GENRE\">By Genre</a>"));
        EXPECT_TRUE(view.toPlainText().contains("Drama"));
        // The bars are tables in the view; the file keeps what it was written with.
        EXPECT_TRUE(test::readFile(output).contains("overflow:hidden;\">&nbsp;</div>"));

        // A charset change rewrites the current request, not the first page, with the new charset
        // in the file.
        stats.CharsetCombo()->setEditText("windows-1251");
        EXPECT_EQ(stats.Pages().CurrentRequest(), "GENRE?phantom=0");
        EXPECT_TRUE(test::readFile(output).contains("charset=windows-1251"));
        // An unknown name is written as utf-8, as UsableCharset chooses, and no error is shown.
        stats.CharsetCombo()->setEditText("no-such-charset");
        EXPECT_TRUE(test::readFile(output).contains("charset=utf-8"));
        EXPECT_TRUE(prompter.messages.isEmpty());
    }
    // Leaving the scope destroys the window, which removes its output file.
    EXPECT_FALSE(QFile::exists(output));
}

TEST_F(ReportWindows, InformationPageIsMadeAtEachShowingAndRemovedAtClose) {
    app->config.ConnStr = BuildJetConnectionString(catalogue);
    QString file;
    {
        TfrmDBInfo info(dm(), app->config, prompter);
        file = info.PageFile();
        EXPECT_EQ(info.size(), QSize(502, 393));
        EXPECT_EQ(info.windowTitle(), "Database information...");
        EXPECT_TRUE(QFileInfo(file).fileName().startsWith("exp"));
        info.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::readFile(file).contains("<td bgcolor=\"#FFFFFF\">x6</td>"));
        EXPECT_TRUE(info.Browser()->toPlainText().contains("Connected"));
        // Hiding and showing again rebuilds the page, so closing the connection in between changes
        // the state it reports.
        info.hide();
        dm().MainADOConnection.Close();
        info.show();
        EXPECT_TRUE(info.Browser()->toPlainText().contains("Diconnected"));
    }
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ReportWindows, ListExportWritesTheChosenFileAndOpensIt) {
    QTemporaryDir dir;
    RecordingOpener opener;
    THtmlExportCommand command(app->config, dm(), prompter, opener, nullptr);
    struct Case {
        QStringList answer;  // the save dialog's
        std::optional<QStringList> keys;
        QString written;  // empty: nothing is written or opened
        int rows;
        QStringList names;
    };
    // An empty answer is a cancelled dialog. "all" gets .htm appended, keys 2 and 4 write both
    // records with the phantom Ghost included, and a missing folder fails. Rows are counted by the
    // two alternating row colours.
    const Case cases[] = {
        {{}, std::nullopt, {}, 0, {}},
        {{dir.filePath("all")}, std::nullopt, dir.filePath("all.htm"), 4, {"Empty", "Bad rate"}},
        {{dir.filePath("some.html")},
         QStringList{"2", "4"},
         dir.filePath("some.html"),
         2,
         {"Ghost", "Empty"}},
        {{dir.filePath("gone/x.htm")}, std::nullopt, {}, 0, {}},
    };
    for (const Case& c : cases) {
        prompter.messages.clear();
        opener.opened.clear();
        prompter.fileDialogAnswers.push_back(c.answer);
        // The callback supplies the keys; nullopt exports the whole catalogue, which is 4 rows
        // without the phantom.
        const bool done = command.ExportListToHtml([&] { return c.keys; });
        EXPECT_EQ(done, !c.written.isEmpty());
        EXPECT_EQ(opener.opened, c.written.isEmpty() ? QStringList() : QStringList{c.written});
        if (!c.written.isEmpty()) {
            const QByteArray page = test::readFile(c.written);
            EXPECT_EQ(
                page.count("<TR bgcolor=\"#FFFFEE\">") + page.count("<TR bgcolor=\"#EEFFFF\">"),
                c.rows);
            for (const QString& r : c.names)
                EXPECT_TRUE(page.contains(r.toLatin1())) << r.toStdString();
        }
    }
    // The last answer named a missing folder: told, nothing left behind.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].caption, "Error...");
    EXPECT_TRUE(
        prompter.messages[0].text.startsWith("Cannot create file \"" + dir.filePath("gone/x.htm")));
    // Only the first dialog request is checked: its save mode, default file name and filter.
    const FileDialogRequest& asked = prompter.fileDialogs.first();
    EXPECT_EQ(asked.mode, FileDialogRequest::SaveFile);
    EXPECT_EQ(asked.fileName, "pm_report");
    EXPECT_EQ(asked.filter, "HTML files (*.htm *.html);;All files (*)");
    // The failed case left neither a partial file nor a temporary behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"all.htm", "some.html"}));
}

// A written report that no program shows is not lost from sight: the user is told where it is.
TEST_F(ReportWindows, AnExportNoProgramShowsSaysWhereItWasWritten) {
    QTemporaryDir dir;
    TDesktopReportOpener opener;
    THtmlExportCommand command(app->config, dm(), prompter, opener, nullptr);
    const struct {
        int exitCode;  // of xdg-open; -1: there is none
        QString reason;
    } cases[] = {
        {3, "No program is set up to open files of type \"HTML document\" (text/html)."},
        {-1,
         "No program for opening files was found on this system (xdg-open, of the xdg-utils "
         "package)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        prompter.messages.clear();
        test::FakeOpener fake(c.exitCode, "xdg-open: no method available");
        const QString file = dir.filePath(QString("report%1.htm").arg(c.exitCode));
        prompter.fileDialogAnswers.push_back({file});
        ASSERT_TRUE(command.ExportListToHtml({}));
        // The desktop opener runs on its own, so the test waits for the warning instead of
        // expecting it when the export returns.
        ASSERT_TRUE(test::WaitFor([&] { return !prompter.messages.isEmpty(); }));
        EXPECT_TRUE(QFile::exists(file));
        // The message gives the path between CRLF lines, then the reason that matches xdg-open's
        // exit code or its absence.
        EXPECT_EQ(prompter.messages[0].text, "The report was written to:\r\n" + file +
                                                 "\r\n\r\nNo program opened it. " + c.reason);
        EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Warning);
    }
    // An opener that shows it says nothing more.
    prompter.messages.clear();
    test::FakeOpener fine(0);
    prompter.fileDialogAnswers.push_back({dir.filePath("shown.htm")});
    ASSERT_TRUE(command.ExportListToHtml({}));
    // Waits for fine.args to exist; the processEvents that follows lets any late message arrive
    // before the test checks that there is none.
    ASSERT_TRUE(test::WaitFor([&] { return QFile::exists(fine.args); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST(HtmlViewTest, StyleSheetsInCommentsAreShown) {
    // Only the comment markers inside STYLE are dropped, and the body's comment stays. The view
    // then applies the unwrapped rule as the root frame's background.
    EXPECT_EQ(
        UnwrapStyleComments("<head><STYLE type=\"text/css\">\r\n<!--\r\nbody {color: red}\r\n-->"
                            "\r\n</STYLE></head><body><!-- kept --></body>"),
        "<head><STYLE type=\"text/css\">\r\n\r\nbody {color: red}\r\n\r\n</STYLE></head>"
        "<body><!-- kept --></body>");
    test::ScriptedPrompter prompter;
    HtmlView view(prompter);
    QTemporaryDir dir;
    test::writeFile(dir.filePath("p.htm"),
                    "<html><head><style>\r\n<!--\r\nbody {background-color: #EEEEEE}\r\n-->\r\n"
                    "</style></head><body>x</body></html>");
    view.Navigate(dir.filePath("p.htm"));
    EXPECT_EQ(view.document()->rootFrame()->frameFormat().background().color(), QColor("#EEEEEE"));
}

TEST(HtmlViewTest, NavigatesLocalPagesWithTheirPicturesAndSavesThem) {
    QTemporaryDir dir;
    test::ScriptedPrompter prompter;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QDir(dir.path()).mkpath("page.files");
    ASSERT_TRUE(picture.save(dir.filePath("page.files/pic.png")));
    test::writeFile(dir.filePath("one.htm"),
                    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                    "charset=iso-8859-1\"></head><body>Am\xE9lie <img src=\"page.files/pic.png\">"
                    "<a href=\"two.htm\">next</a></body></html>");
    test::writeFile(dir.filePath("two.htm"), "<html><body>second</body></html>");
    HtmlView view(prompter);
    QSignalSpy completed(&view, &HtmlView::NavigateComplete);
    QList<QUrl> asked;
    // Returning true keeps the view where it is; here only exec: links are refused.
    view.BeforeNavigate = [&](const QUrl& url) {
        asked << url;
        return url.scheme() == "exec";
    };
    view.Navigate(dir.filePath("one.htm"));
    // The page's Latin-1 meta tag decides how its bytes are read, so the accented name comes out
    // whole.
    EXPECT_EQ(view.toPlainText().left(6), QString::fromUtf8("Amélie"));
    EXPECT_FALSE(view.document()
                     ->resource(QTextDocument::ImageResource, QUrl("page.files/pic.png"))
                     .isNull());
    Q_EMIT view.anchorClicked(QUrl("two.htm"));
    EXPECT_EQ(view.CurrentUrl(), QUrl::fromLocalFile(dir.filePath("two.htm")));
    Q_EMIT view.anchorClicked(QUrl("exec:/bin/true"));
    EXPECT_EQ(view.CurrentUrl(), QUrl::fromLocalFile(dir.filePath("two.htm")));
    view.GoBack();
    EXPECT_EQ(view.CurrentUrl(), QUrl::fromLocalFile(dir.filePath("one.htm")));
    view.GoForward();
    EXPECT_TRUE(view.toPlainText().contains("second"));
    // There are three asks: the Navigate call and both links, because history moves are not asked.
    // There are four completions: one, two, back and forward; the refused link completes nothing.
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(completed.size(), 4);

    view.GoBack();
    // Saving as .htm copies the shown page's bytes, .pdf produces a PDF, and a missing folder
    // fails with a reason.
    ASSERT_TRUE(view.SaveAs(dir.filePath("copy.htm")));
    EXPECT_EQ(test::readFile(dir.filePath("copy.htm")), test::readFile(dir.filePath("one.htm")));
    ASSERT_TRUE(view.SaveAs(dir.filePath("copy.pdf")));
    EXPECT_TRUE(test::readFile(dir.filePath("copy.pdf")).startsWith("%PDF"));
    QString why;
    EXPECT_FALSE(view.SaveAs(dir.filePath("gone/copy.pdf"), &why));
    EXPECT_FALSE(why.isEmpty());

    view.Navigate(QString("about:blank"));
    EXPECT_TRUE(view.toPlainText().isEmpty());
    EXPECT_EQ(view.CurrentUrl(), QUrl("about:blank"));
}

struct MainWindowReports : test::ReportsFixture {
    TPreviewPlayer player{test::NullPlayerOptions()};
    // What the program gives the desktop to open.
    test::FakeOpener desktop{0};
    void SetUp() override {
        test::ReportsFixture::SetUp();
        // The fixture's connection is closed and the connection string set, so the main window
        // opens the catalogue itself.
        conn().Close();
        app->config.ConnStr = BuildJetConnectionString(catalogue);
    }
    // The opener runs on its own: wait until it was given count files.
    QStringList opened(int count) {
        EXPECT_TRUE(test::WaitFor([&] { return desktop.opened().size() >= count; }));
        return desktop.opened();
    }

    // Rows of a report the main window wrote, after the save dialog gave it path.
    int reportRows(QAction* command, const QString& path) {
        prompter.fileDialogAnswers.push_back({path});
        command->trigger();
        const QByteArray page = test::readFile(path);
        return int(page.count("<TR bgcolor=\"#FFFFEE\">") + page.count("<TR bgcolor=\"#EEFFFF\">"));
    }
    // The modal window a command opens, checked and closed from inside.
    template <typename Window>
    QString modalText(QAction* command) {
        QString text;
        // The timer fires once trigger's modal loop is running, and rejecting the window ends that
        // loop so trigger returns. The text stays empty if no Window is the active modal widget.
        QTimer::singleShot(0, [&] {
            if (auto* w = qobject_cast<Window*>(QApplication::activeModalWidget())) {
                text = w->Browser()->toPlainText();
                w->reject();
            }
        });
        command->trigger();
        return text;
    }
};

TEST_F(MainWindowReports, ReportCommandsWriteAndShowTheirPages) {
    TfrmMain w({app->config, app->dm, app->lifecycle, app->session, app->prompter, sourceDialogs,
                app->volumes, app->paths.programDir(), player});
    ASSERT_FALSE(w.NoCatalogue());
    w.show();
    QTemporaryDir dir;
    auto* exportAll = w.findChild<QAction*>("ExportHtmlItem");
    auto* exportListed = w.findChild<QAction*>("ExportFilteredItem");
    ASSERT_TRUE(exportAll && exportListed);
    EXPECT_TRUE(exportAll->isEnabled());
    // Four rows, because a whole-catalogue export leaves the phantom Ghost out.
    EXPECT_EQ(reportRows(exportAll, dir.filePath("all.htm")), 4);
    EXPECT_EQ(opened(1), QStringList{dir.filePath("all.htm")});
    // The standard toolbar's Export button holds the same commands.
    auto* button = w.findChild<QToolButton*>("ExportButton");
    ASSERT_TRUE(button && button->menu());
    QStringList captions;
    for (QAction* a : button->menu()->actions()) captions << a->text();
    EXPECT_EQ(captions, QStringList({"&HTML file", "&HTML file (only filtered)", "&Info Sheet"}));
    EXPECT_EQ(reportRows(button->menu()->actions().first(), dir.filePath("button.htm")), 4);
    EXPECT_EQ(opened(2).last(), dir.filePath("button.htm"));

    // The listed rows, phantom or not.
    w.DataBase().ShowAllClick();
    // ShowAlso lists all five records, so the filtered export writes five; ShowOnly leaves only
    // Ghost.
    w.SetPhantom(PhantomMode::ShowAlso);
    ASSERT_EQ(w.DataBase().Model()->rowCount(), 5);
    EXPECT_EQ(reportRows(exportListed, dir.filePath("listed.htm")), 5);
    w.SetPhantom(PhantomMode::ShowOnly);
    EXPECT_EQ(reportRows(exportListed, dir.filePath("phantoms.htm")), 1);
    EXPECT_TRUE(test::readFile(dir.filePath("phantoms.htm")).contains("<TD>Ghost</TD>"));

    w.SetPhantom(PhantomMode::DontShow);
    auto* list = w.findChild<QAbstractItemView*>("MainListView");
    ASSERT_TRUE(list);
    // Selects record 7's row; the popup's command exports only the selection.
    list->selectionModel()->select(list->model()->index(w.DataBase().Model()->RowOfNumber(7), 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QAction* selected = nullptr;
    for (QAction* a : w.findChild<QMenu*>("ListPopup")->actions())
        if (a->text() == "Selected -> HTML list") selected = a;
    ASSERT_TRUE(selected);
    EXPECT_EQ(reportRows(selected, dir.filePath("one.htm")), 1);
    EXPECT_TRUE(test::readFile(dir.filePath("one.htm")).contains("<TD>Bad rate</TD>"));
    // The last three files are compared sorted, not in the order the opener received them.
    QStringList later = opened(5).mid(2);
    later.sort();
    EXPECT_EQ(later, QStringList({dir.filePath("listed.htm"), dir.filePath("one.htm"),
                                  dir.filePath("phantoms.htm")}));

    EXPECT_TRUE(modalText<TfrmStats>(w.findChild<QAction*>("StatisticsItem"))
                    .contains("By Location (HDD, CD, LAN, FTP)"));
    EXPECT_TRUE(modalText<TfrmDBInfo>(w.findChild<QAction*>("InformationItem")).contains("x6"));
    EXPECT_TRUE(prompter.messages.isEmpty());
    // ExitItemClick closes the window through its own command.
    w.ExitItemClick();
}

}  // namespace

#include "ReportsWindowsTest.moc"
