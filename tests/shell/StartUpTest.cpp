// Start-up order and the Qt prompter's boxes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "app/ui/SplashUnit.h"
#include "catalogue/ui/DBSelUnit.h"
#include "catalogue/ui/EnterPassUnit.h"
#include "catalogue/ui/QtCatalogueDialogs.h"
#include "catalogue/ui/SetPassUnit.h"
#include "shell/QtPrompter.h"
#include "support/CatalogueFixture.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

TEST(StartUpOrder, TheSplashIsReleasedBeforeEveryStartUpWindow) {
    // Each entry opens a modal window through the prompter; the timer closes it and notes whether
    // the splash was still visible under it.
    const std::vector<std::pair<const char*, std::function<void(QtPrompter&)>>> windows = {
        {"message",
         [](QtPrompter& p) { p.message("Error", "Error...", MsgIcon::Error, MsgButtons::Ok); }},
        {"password", [](QtPrompter& p) { p.askCataloguePassword(false, false); }},
    };
    test::ProgramDir program;
    TAppEnvironment environment(program.paths());
    for (const auto& [name, open] : windows) {
        // A QPointer reads as null if the prompter deletes the splash, so the checks and the final
        // delete still work.
        QPointer<TfrmSplash> splash = new TfrmSplash;
        splash->show();
        QtPrompter prompter(environment.config, environment.volumes, program.path(), splash);
        bool splashShownUnderIt = true;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr) << name;
            splashShownUnderIt = splash && splash->isVisible();
            modal->close();
        });
        open(prompter);
        EXPECT_FALSE(splashShownUnderIt) << name;
        // Lets pending events run before the splash is deleted at the end of each round.
        QCoreApplication::processEvents();
        delete splash.data();
    }
}

// The catalogue's dialogs open at start-up too; the program's own ones come after the splash.
struct StartUpDialogs : CatalogueFixture {};

TEST_F(StartUpDialogs, TheCatalogueDialogsOpenAfterTheSplash) {
    const CatalogueImportRequest upgrade{program.path("old.pmc"), "old", true};
    const std::vector<std::pair<const char*, std::function<bool(QtCatalogueDialogs&)>>> windows = {
        {"frmDBSelect",
         [&](QtCatalogueDialogs& d) {
             // Closing the window is not Apply, so this returns false.
             return d.SelectCatalogue({app->paths, app->config, app->lifecycle, 0}) ==
                    SelectionAnswer::Apply;
         }},
        {"frmImportCatalog",
         [&](QtCatalogueDialogs& d) { return d.ImportCatalogue(app->dm, upgrade); }},
    };
    for (const auto& [name, open] : windows) {
        QPointer<TfrmSplash> splash = new TfrmSplash;
        splash->show();
        QtPrompter qt(app->config, app->volumes, program.path(), splash);
        QtCatalogueDialogs dialogs(qt);
        QString shown;
        bool splashShownUnderIt = true;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr) << name;
            // The modal's object name must match the entry's name, which proves the expected
            // dialog opened.
            shown = modal->objectName();
            splashShownUnderIt = splash && splash->isVisible();
            modal->close();
        });
        EXPECT_FALSE(open(dialogs)) << name;  // closed, not applied
        EXPECT_EQ(shown, name);
        EXPECT_FALSE(splashShownUnderIt) << name;
        QCoreApplication::processEvents();
        delete splash.data();
    }
}

TEST_F(StartUpDialogs, TheStorageProgressShowsAfterTheSplashUntilItEnds) {
    QPointer<TfrmSplash> splash = new TfrmSplash;
    splash->show();
    QtPrompter qt(app->config, app->volumes, program.path(), splash);
    QtCatalogueDialogs dialogs(qt);
    const auto window = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmStorageProgress" && w->isVisible())
                return qobject_cast<QProgressDialog*>(w);
        return static_cast<QProgressDialog*>(nullptr);
    };
    // The first call creates the progress window and hides the splash; a later call updates that
    // same window.
    dialogs.ShowStorageProgress(0, 400);
    QPointer<QProgressDialog> shown = window();
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(splash && splash->isVisible());
    EXPECT_TRUE(shown->isModal());
    EXPECT_EQ(shown->windowTitle(), "Database conversion...");
    dialogs.ShowStorageProgress(100, 400);
    EXPECT_EQ(window(), shown.data());
    // At 100 of 400 the value is a quarter of the maximum, whatever scale the dialog uses.
    EXPECT_EQ(shown->value() * 4, shown->maximum());
    // The window is destroyed by the time EndStorageProgress returns, so the QPointer is already
    // null.
    dialogs.EndStorageProgress();
    EXPECT_TRUE(shown.isNull());
    delete splash.data();
}

TEST(StartUpOrder, ClickingTheSplashHidesIt) {
    TfrmSplash splash;
    splash.show();
    // A click on the notice label alone hides the whole splash.
    QTest::mouseClick(splash.NoticeLabel, Qt::LeftButton);
    EXPECT_FALSE(splash.isVisible());
}

TEST(MessageBox, ShowsItsCaptionWhole) {
    QMessageBox box;
    box.setWindowTitle("Clear password...");
    box.setText("Password cleared.");
    // The box must end wider than its title's text plus 100 pixels.
    KeepCaptionWhole(box);
    box.show();
    QCoreApplication::processEvents();
    EXPECT_GT(box.width(), box.fontMetrics().horizontalAdvance(box.windowTitle()) + 100);
}

TEST(Prompter, ATextQueryShowsItsCaptionWhole) {
    test::ProgramDir program;
    TAppEnvironment environment(program.paths());
    QtPrompter prompter(environment.config, environment.volumes, program.path());
    // Both the single-line and the multi-line query must show their caption whole.
    for (const bool multiLine : {false, true}) {
        int width = 0;
        int wanted = 0;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            width = modal->width();
            wanted = modal->fontMetrics().horizontalAdvance(modal->windowTitle()) + 100;
            modal->close();
        });
        QString name;
        // Closing the query answers false.
        EXPECT_FALSE(prompter.inputQuery("Save current workspace as...", "Name:", name, multiLine));
        EXPECT_GT(width, wanted) << multiLine;
    }
}

// A question with named choices: each button gives its own index; Enter and Escape
// take the last, the choice that changes nothing.
TEST(Prompter, NamedChoicesAnswerByTheirPlaceAndEnterOrEscapeTakesTheLast) {
    test::ProgramDir program;
    TAppEnvironment environment(program.paths());
    QtPrompter prompter(environment.config, environment.volumes, program.path());
    const QStringList choices = {"Reload", "Overwrite", "Cancel"};
    // A case clicks the button with that text, or, when button is null, presses the key.
    const struct {
        const char* button;  // clicked; null for the key
        Qt::Key key;
        int answer;
    } cases[] = {
        {"Reload", Qt::Key_unknown, 0}, {"Overwrite", Qt::Key_unknown, 1},
        {"Cancel", Qt::Key_unknown, 2}, {nullptr, Qt::Key_Return, 2},
        {nullptr, Qt::Key_Escape, 2},
    };
    for (const auto& c : cases) {
        QStringList shown;
        QString caption;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            for (QAbstractButton* b : box->buttons()) shown << b->text();
            if (c.button) {
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == c.button) b->click();
            } else {
                QTest::keyClick(box, c.key);
            }
        });
        // choose returns the index of the chosen text; Return and Escape both give 2, the last
        // choice.
        EXPECT_EQ(
            prompter.choose("The record was changed.", "Record changed", MsgIcon::Warning, choices),
            c.answer)
            << (c.button ? c.button : "key");
        EXPECT_EQ(caption, "Record changed");
        // Sorted so the check does not depend on the order the box lays its buttons out.
        shown.sort();
        EXPECT_EQ(shown, QStringList({"Cancel", "Overwrite", "Reload"}));
    }
}

// A report keeps its sections and lines, its columns lined up, unwrapped, with Copy and Close.
TEST(Prompter, ALongTextKeepsItsLinesWithCopyAndClose) {
    test::ProgramDir program;
    TAppEnvironment environment(program.paths());
    QtPrompter prompter(environment.config, environment.volumes, program.path());
    // Lines end in CR LF; sixty more lines make the view taller than the dialog, so it must
    // scroll.
    QString report = "General\r\nFormat                      : AVI\r\n\r\nVideo\r\n";
    for (int i = 0; i < 60; ++i)
        report += QString("Line %1                     : value\r\n").arg(i);
    QString title, heading, copied, close;
    QStringList lines, misaligned;
    QString family;
    bool wraps = true, scrolls = false;
    QTimer::singleShot(0, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        title = dlg->windowTitle();
        heading = dlg->findChild<QLabel*>("HeadingLabel")->text();
        auto* view = dlg->findChild<QPlainTextEdit*>("TextView");
        wraps = view->lineWrapMode() != QPlainTextEdit::NoWrap;
        scrolls = view->verticalScrollBar()->maximum() > 0;
        lines = view->toPlainText().split('\n');
        // What the user sees: every line as wide as its characters in one column width each.
        const QFontMetricsF fm(view->font());
        // A line lines up when its width equals its length times the width of "M" within half a
        // pixel, for example 40 characters at 8.0 giving 320.
        const qreal column = fm.horizontalAdvance(QLatin1Char('M'));
        for (const QString& line : lines)
            if (qAbs(fm.horizontalAdvance(line) - line.size() * column) > 0.5) misaligned << line;
        family = QFontInfo(view->font()).family();
        dlg->findChild<QPushButton*>("CopyBtn")->click();
        copied = QApplication::clipboard()->text();
        auto* closeBtn = dlg->findChild<QPushButton*>("CloseBtn");
        close = closeBtn->text();
        closeBtn->click();
    });
    prompter.showText("Codec information - clip.avi",
                      "Technical information of /v/clip.avi:", report);
    EXPECT_EQ(title, "Codec information - clip.avi");
    EXPECT_EQ(heading, "Technical information of /v/clip.avi:");
    EXPECT_TRUE(misaligned.isEmpty())
        << family.toStdString() << ": " << misaligned.join(" | ").toStdString();
    EXPECT_FALSE(wraps);
    EXPECT_TRUE(scrolls);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.mid(0, 4),
              QStringList({"General", "Format                      : AVI", "", "Video"}));
    // Copy puts exactly the shown lines on the clipboard, joined by line feeds.
    EXPECT_EQ(copied, lines.join('\n'));
    EXPECT_EQ(close, "Close");
}

// The desktop's default monospace family, set through fontconfig for a child run of the report
// test: Noto Sans Mono, which Qt does not call fixed pitch, and a proportional family.
TEST(Prompter, AReportLinesUpWhateverTheDefaultMonospace) {
    // The child run started below skips this test so it does not start children of its own.
    if (qEnvironmentVariableIsSet("PELLMORA_CHILD_MONOSPACE")) GTEST_SKIP() << "a child run";
    for (const char* family : {"Noto Sans Mono", "DejaVu Sans"}) {
        SCOPED_TRACE(family);
        QTemporaryDir dir;
        const QString conf = dir.filePath("fonts.conf");
        // The config puts the family first for any "monospace" request and then includes the
        // system's own fontconfig settings.
        test::writeFile(conf,
                        QByteArray("<?xml version=\"1.0\"?>\n"
                                   "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                   "<fontconfig>\n"
                                   "  <match target=\"pattern\">\n"
                                   "    <test name=\"family\"><string>monospace</string></test>\n"
                                   "    <edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
                                   "<string>") +
                            family +
                            "</string></edit>\n"
                            "  </match>\n"
                            "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                            "</fontconfig>\n");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FONTCONFIG_FILE", conf);
        env.insert("PELLMORA_CHILD_MONOSPACE", family);
        child.setProcessEnvironment(env);
        // The same test binary reruns the report test and the font check under the new fontconfig
        // file.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=Prompter.ALongTextKeepsItsLinesWithCopyAndClose:"
                     "Prompter.TheChildRunHasItsMonospace"});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // Skipped tests are not counted as passed, so this needs both child tests to have actually
        // run.
        EXPECT_TRUE(out.contains("[  PASSED  ] 2 tests")) << out.toStdString();
    }
}

// In a child run the desktop's fixed font is the family the parent set up: the machine has it.
TEST(Prompter, TheChildRunHasItsMonospace) {
    const QString family = qEnvironmentVariable("PELLMORA_CHILD_MONOSPACE");
    if (family.isEmpty()) GTEST_SKIP() << "started by another test";
    // The desktop's fixed font must be the family the parent chose, otherwise the report check
    // proved nothing for it.
    EXPECT_EQ(QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family(), family);
}

TEST_F(StartUpDialogs, ThePromptSaysWhyItCameBack) {
    // The catalogue gets the password "right" and is closed, and the app is dropped so a start
    // with the real Qt prompter can open it again.
    ASSERT_TRUE(openConfigured(newCatalogue()));
    ASSERT_EQ(app->lifecycle.SetCataloguePassword("right"), TCatalogueLifecycle::SetPasswordDone);
    const QString connStr = app->config.ConnStr;
    conn().Close();
    app.reset();
    TAppEnvironment environment(program.paths());
    QtPrompter qt(environment.config, environment.volumes, program.path());
    // The start uses the Qt prompter, so the real password dialog is shown, while the editor and
    // catalogue dialogs stay scripted.
    TAppContext start(environment, qt, editor, catalogueDialogs);
    start.config.ConnStr = connStr;

    const QStringList typed = {"wrong", "right"};
    QStringList seen;  // the message area at each showing, "-" when it is empty
    // Polls every 10 ms until the password dialog is visible, records its message area, types the
    // next password, and cancels any showing beyond the two typed.
    std::function<void()> answer = [&] {
        auto* dlg = qobject_cast<TfrmEnterPass*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) {
            QTimer::singleShot(10, answer);
            return;
        }
        seen << (dlg->WaitLabel->isHidden() ? QString("-") : dlg->WaitLabel->text());
        if (seen.size() > typed.size()) {
            dlg->CancelBtn->click();
            return;
        }
        dlg->PassEdit->setText(typed[seen.size() - 1]);
        dlg->OkBtn->click();
        // Schedules itself again only while passwords remain; after "right" the catalogue opens
        // and no dialog follows.
        if (seen.size() < typed.size()) QTimer::singleShot(0, answer);
    };
    QTimer::singleShot(0, answer);
    EXPECT_TRUE(start.lifecycle.OpenCatalogue(0));
    // The first showing has no message; the one after "wrong" says why it came back.
    EXPECT_EQ(seen, QStringList({"-", "Wrong password"}));
}

}  // namespace
