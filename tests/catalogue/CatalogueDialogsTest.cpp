// The catalogue's own dialogs: password entry and change, catalogue selection.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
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

// Passing true starts the dialog locked. Each direct call to LockTimerTimer counts one second
// down, 5 to 4 to 3 to 2 to 1. The fifth call unlocks the edit and OK, hides the label and stops
// the timer.
TEST(EnterPass, LockCountsDownFromFiveSeconds) {
    TfrmEnterPass dlg(true);
    EXPECT_EQ(dlg.windowTitle(), "Enter password...");
    EXPECT_FALSE(dlg.PassEdit->isEnabled());
    EXPECT_FALSE(dlg.OkBtn->isEnabled());
    EXPECT_FALSE(dlg.WaitLabel->isHidden());
    EXPECT_EQ(dlg.WaitLabel->text(), "Wait 5 sec");
    EXPECT_TRUE(dlg.LockTimer.isActive());
    for (int left : {4, 3, 2, 1}) {
        dlg.LockTimerTimer();
        EXPECT_EQ(dlg.WaitLabel->text(), QString("Wait %1 sec").arg(left));
        EXPECT_FALSE(dlg.OkBtn->isEnabled());
    }
    dlg.LockTimerTimer();
    EXPECT_TRUE(dlg.PassEdit->isEnabled());
    EXPECT_TRUE(dlg.OkBtn->isEnabled());
    EXPECT_TRUE(dlg.WaitLabel->isHidden());
    EXPECT_FALSE(dlg.LockTimer.isActive());

    // Unlocked from the start: OK usable at once and no label.
    TfrmEnterPass open(false);
    EXPECT_TRUE(open.OkBtn->isEnabled());
    EXPECT_TRUE(open.WaitLabel->isHidden());
}

// The events are processed so any relayout after the label hides has happened before the size is
// compared.
TEST(EnterPass, KeepsItsSizeWhenTheWaitEnds) {
    TfrmEnterPass dlg(true);
    dlg.show();
    QCoreApplication::processEvents();
    const QSize locked = dlg.size();
    for (int i = 0; i < 5; ++i) dlg.LockTimerTimer();
    ASSERT_TRUE(dlg.WaitLabel->isHidden());
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.size(), locked);
    // The size hint also stays the locked size, so a later relayout would not shrink the dialog.
    EXPECT_EQ(dlg.sizeHint(), locked);
}

// Whatever window start-up opens comes in front: the splash is gone before it shows.
TEST(EnterPass, AnswersAndTheFieldIsOverwritten) {
    struct Case {
        const char* button;
        PasswordAnswer::Kind kind;
    };
    for (const Case c :
         {Case{"OkBtn", PasswordAnswer::Ok}, Case{"CancelBtn", PasswordAnswer::Cancel},
          Case{"ChooseBtn", PasswordAnswer::Choose}}) {
        TfrmEnterPass dlg(false);
        // The zero-delay shot runs only once Ask's event loop is running, then types and clicks as
        // a user would.
        QTimer::singleShot(0, &dlg, [&] {
            dlg.PassEdit->setText("secret");
            dlg.findChild<QPushButton*>(c.button)->click();
        });
        const PasswordAnswer a = dlg.Ask();
        EXPECT_EQ(a.kind, c.kind) << c.button;
        // Only Ok hands the typed text back; Cancel and Choose return an empty string.
        EXPECT_EQ(a.text, c.kind == PasswordAnswer::Ok ? QString("secret") : QString());
        // For every answer the field is left filled with zeros in password mode, so the typed text
        // no longer sits in the widget.
        EXPECT_EQ(dlg.PassEdit->text(), "000000000000000000");
        EXPECT_EQ(dlg.PassEdit->echoMode(), QLineEdit::Password);
    }
}

TEST(EnterPass, AWrongPasswordIsSaidAlsoOnceTheLockEnds) {
    // The second argument adds the wrong-password notice; unlocked, it shows at once next to an
    // enabled OK.
    TfrmEnterPass open(false, true);
    EXPECT_FALSE(open.WaitLabel->isHidden());
    EXPECT_EQ(open.WaitLabel->text(), "Wrong password");
    EXPECT_TRUE(open.OkBtn->isEnabled());

    TfrmEnterPass locked(true, true);
    EXPECT_EQ(locked.WaitLabel->text(), "Wait 5 sec");
    // While locked, the countdown takes the label first; after five ticks the notice replaces it.
    for (int i = 0; i < 5; ++i) locked.LockTimerTimer();
    EXPECT_TRUE(locked.OkBtn->isEnabled());
    EXPECT_FALSE(locked.WaitLabel->isHidden());
    EXPECT_EQ(locked.WaitLabel->text(), "Wrong password");
}

// The real prompt at start-up, answered as a user would: first a wrong password.
struct SetPass : CatalogueFixture {};

TEST_F(SetPass, OkOnlyForEqualEntriesWithoutBrackets) {
    // The dialog needs an open, configured catalogue to set a password on.
    ASSERT_TRUE(openConfigured(newCatalogue()));
    TfrmSetPass dlg(app->lifecycle, prompter);
    EXPECT_EQ(dlg.windowTitle(), "Database password...");
    const struct {
        const char* a;
        const char* b;
        bool ok;
    } cases[] = {{"", "", false},
                 {"abc", "abd", false},
                 {"a]b", "a]b", false},
                 {"[ab", "[ab", false},
                 {"abc", "abc", true}};
    for (const auto& c : cases) {
        dlg.Pass1Edit->setText(c.a);
        dlg.Pass2Edit->setText(c.b);
        EXPECT_EQ(dlg.OkBtn->isEnabled(), c.ok) << c.a << " / " << c.b;
    }
    // The last case leaves "abc" in both fields, so this click sets the session password and
    // clears the entry.
    dlg.OkBtn->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.Pass1Edit->text().isEmpty());
    EXPECT_EQ(app->session.currentPassword, "abc");
}

struct DBSelect : CatalogueFixture {};

TEST_F(DBSelect, StartUpModeCreatesACatalogue) {
    // Mode 0 is the start-up selection: OK stays disabled until a choice is made, and the backup
    // choice is hidden because no backups exist.
    TfrmDBSelect dlg(app->paths, app->config, app->lifecycle, prompter, 0);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Database selection...");
    EXPECT_FALSE(dlg.BitBtn1->isEnabled());
    EXPECT_FALSE(dlg.TBXLabel4->isHidden());
    EXPECT_TRUE(dlg.TBXRadioButton3->isHidden());  // no backups
    // The height bound allows for the server section on top of the rest of the dialog.
    EXPECT_LE(dlg.height(), 360 + dlg.ServerSectionHeight());
    // The server's rows fit in, below everything else.
    QCoreApplication::processEvents();
    EXPECT_LE(dlg.TestServerBtn->geometry().bottom(), dlg.TBXLabel4->geometry().top());
    // Three entries, the third offering a new catalogue in My Documents.
    EXPECT_EQ(dlg.ComboBox1->count(), 3);
    EXPECT_EQ(dlg.ComboBox1->itemText(2), "Create Database in My Documents\\Pellmora");
    dlg.TBXRadioButton1->setChecked(true);
    EXPECT_TRUE(dlg.BitBtn1->isEnabled());
    // The advanced form relabels the fields, makes the second edit writable and turns Browse into
    // Build; unchecking turns it back.
    dlg.TBXCheckBox1->setChecked(true);
    EXPECT_EQ(dlg.TBXLabel5->text(), "Filename:");
    EXPECT_EQ(dlg.TBXLabel6->text(), "Connection String:");
    EXPECT_EQ(dlg.BitBtn4->text(), "&Build");
    EXPECT_FALSE(dlg.Edit2->isReadOnly());
    EXPECT_EQ(dlg.Edit1->text(), program.path("Database.pmc"));
    dlg.TBXCheckBox1->setChecked(false);
    EXPECT_EQ(dlg.BitBtn4->text(), "&Browse");
    // Accepting creates Database.pmc and points the configured connection string at it.
    dlg.BitBtn1->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(program.path("Database.pmc")));
    EXPECT_EQ(GetDataSource(app->config.ConnStr), program.path("Database.pmc"));
}

TEST_F(DBSelect, ChooseAnotherModeWithBackups) {
    const QString current = newCatalogue();
    app->config.ConnStr = BuildJetConnectionString(current);
    app->config.DBBackupFolder = program.path("DBBackup/");
    QDir().mkpath(app->config.DBBackupFolder);
    // The backup is a copy of the current catalogue, so the backup row appears and offers it by
    // file name.
    QFile::copy(current, app->config.DBBackupFolder + "Films.pmc");
    // Mode -1 opens on the current catalogue, so its choice is preselected and OK enabled without
    // the start-up label.
    TfrmDBSelect dlg(app->paths, app->config, app->lifecycle, prompter, -1);
    dlg.show();
    EXPECT_TRUE(dlg.TBXRadioButton2->isChecked());
    EXPECT_TRUE(dlg.TBXLabel4->isHidden());
    EXPECT_FALSE(dlg.TBXRadioButton3->isHidden());
    EXPECT_EQ(dlg.ComboBox2->currentText(), "Films.pmc");
    // Nothing of the explanations is cut with the backup row shown.
    QCoreApplication::processEvents();
    for (QLabel* l : {dlg.TBXLabel1, dlg.TBXLabel2, dlg.TBXLabel3})
        EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->objectName().toStdString();
    EXPECT_EQ(dlg.Edit2->text(), current);
    EXPECT_TRUE(dlg.BitBtn1->isEnabled());
    dlg.BitBtn2->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// A server has no file name: "Filename:" stays empty, the string shows only as itself.
// "Cancel" is there only while a catalogue is open to go back to.
TEST_F(DBSelect, AServerIsNoFileNameAndCancelIsOfferedWhileACatalogueIsOpen) {
    app->config.ConnStr = "Provider=PostgreSQL;Host=nas;Port=5432;Database=films;User ID=anna";
    {
        TfrmDBSelect dlg(app->paths, app->config, app->lifecycle, prompter, -1);
        dlg.show();
        // Without the sixth argument there is no Cancel button, only Exit.
        EXPECT_EQ(dlg.CancelBtn, nullptr);
        EXPECT_TRUE(dlg.ServerRadio->isChecked());
        EXPECT_EQ(dlg.HostEdit->text(), "nas");
        // A server string has no data source, so the file field stays empty under "Filename:".
        EXPECT_EQ(dlg.TBXLabel6->text(), "Filename:");
        EXPECT_EQ(dlg.Edit2->text(), "");
        dlg.TBXCheckBox1->setChecked(true);
        EXPECT_EQ(dlg.TBXLabel6->text(), "Connection String:");
        EXPECT_EQ(dlg.Edit2->text(), app->config.ConnStr);
        dlg.TBXCheckBox1->setChecked(false);
        EXPECT_EQ(dlg.Edit2->text(), "");
        EXPECT_TRUE(dlg.BitBtn1->isEnabled());
        dlg.reject();  // Escape: "E&xit"
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    for (const bool escape : {false, true}) {
        // Passing true adds Cancel. Both Cancel and Escape end with kCancelled, a result distinct
        // from the Rejected that Exit gives.
        TfrmDBSelect dlg(app->paths, app->config, app->lifecycle, prompter, -1, true);
        dlg.show();
        ASSERT_NE(dlg.CancelBtn, nullptr);
        EXPECT_EQ(dlg.CancelBtn->text(), "Cancel");
        // The longer row of buttons cuts nothing beside it.
        QCoreApplication::processEvents();
        // The wider button row must not cut the checkbox's text.
        EXPECT_GE(dlg.TBXCheckBox1->width(), dlg.TBXCheckBox1->sizeHint().width());
        EXPECT_EQ(dlg.BitBtn2->text(), "E&xit");
        if (escape)
            dlg.reject();
        else
            dlg.CancelBtn->click();
        EXPECT_EQ(dlg.result(), TfrmDBSelect::kCancelled);
    }
    // Even with Cancel present, Exit still rejects.
    TfrmDBSelect dlg(app->paths, app->config, app->lifecycle, prompter, -1, true);
    dlg.show();
    dlg.BitBtn2->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(DBSelect, ServerFieldsMakeTheConnectionStringAndBack) {
    // The fields and the string agree both ways; other items of a server's string stay.
    const struct {
        const char* working;
        TDBSelectLogic::ServerFields typed;
        const char* result;
    } cases[] = {
        {"Data Source=/films/Films.pmc",
         {"nas", "5432", "films", "anna"},
         "Provider=PostgreSQL;Host=nas;Port=5432;Database=films;User ID=anna"},
        {"Provider=PostgreSQL;Host=old;sslmode=require;Password=pw",
         {" nas ", "", "my;films", "anna"},
         "Provider=PostgreSQL;Host=nas;Database=\"my;films\";User ID=anna;sslmode=require;"
         "Password=pw"},
        {"", {"", "", "", ""}, "Provider=PostgreSQL"},
    };
    for (const auto& c : cases) {
        TDBSelectLogic logic(app->paths, app->config, app->lifecycle, prompter, 1);
        logic.SetWorkingConnStr(c.working);
        logic.SetServerFields(c.typed);
        EXPECT_EQ(logic.WorkingConnStr(), c.result);
        EXPECT_EQ(logic.CurrentChoice(), TDBSelectLogic::ServerCatalogue);
        EXPECT_TRUE(logic.ChoiceComplete());
        const TDBSelectLogic::ServerFields back = logic.WorkingServerFields();
        // Read back, the host is trimmed and the database unquoted.
        EXPECT_EQ(back.host, c.typed.host.trimmed());
        EXPECT_EQ(back.database, c.typed.database);
    }

    // In the dialog: typing the fields picks the server, Apply configures it.
    TfrmDBSelect dlg(app->paths, app->config, app->lifecycle, prompter, 0);
    dlg.show();
    // The test button waits for server fields; typing them selects the server choice by itself.
    EXPECT_FALSE(dlg.TestServerBtn->isEnabled());
    QTest::keyClicks(dlg.HostEdit, "nas");
    QTest::keyClicks(dlg.DatabaseEdit, "films");
    EXPECT_TRUE(dlg.ServerRadio->isChecked());
    EXPECT_TRUE(dlg.TestServerBtn->isEnabled());
    ASSERT_TRUE(dlg.BitBtn1->isEnabled());
    dlg.BitBtn1->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Port and User ID were never typed, so the string has no items for them.
    EXPECT_EQ(app->config.ConnStr, "Provider=PostgreSQL;Host=nas;Database=films");

    // Opened again, the server is the current choice with its fields filled; a new
    // file catalogue then gets a file's string, not the server's items.
    TfrmDBSelect again(app->paths, app->config, app->lifecycle, prompter, 1);
    again.show();
    EXPECT_TRUE(again.ServerRadio->isChecked());
    EXPECT_EQ(again.HostEdit->text(), "nas");
    EXPECT_EQ(again.DatabaseEdit->text(), "films");
    again.TBXRadioButton1->setChecked(true);
    again.BitBtn1->click();
    // Choosing a new file drops every server item and builds a file string for Database.pmc.
    EXPECT_EQ(app->config.ConnStr, BuildJetConnectionString(program.path("Database.pmc")));
}

TEST_F(DBSelect, BrowseButtonsAskThroughThePrompter) {
    TfrmDBSelect dlg(app->paths, app->config, app->lifecycle, prompter, 0);
    dlg.show();
    const QString before = dlg.Edit1->text();
    // No answer is queued, so the save dialog comes back cancelled and the field stays as it was.
    dlg.BitBtn3->click();  // cancelled
    ASSERT_EQ(prompter.fileDialogs.size(), 1);
    EXPECT_EQ(prompter.fileDialogs.last().mode, FileDialogRequest::SaveFile);
    EXPECT_EQ(prompter.fileDialogs.last().caption, "Create new Database...");
    EXPECT_EQ(prompter.fileDialogs.last().filter, "Pellmora Databases (*.pmc)");
    EXPECT_EQ(dlg.Edit1->text(), before);

    const QString chosen = program.path("Chosen.pmc");
    prompter.fileDialogAnswers.push_back({chosen});
    dlg.BitBtn3->click();
    // A chosen path fills the field and selects the new-catalogue choice.
    EXPECT_EQ(dlg.Edit1->text(), chosen);
    EXPECT_TRUE(dlg.TBXRadioButton1->isChecked());

    const QString existing = newCatalogue();
    prompter.fileDialogAnswers.push_back({existing});
    dlg.BitBtn4->click();
    EXPECT_EQ(prompter.fileDialogs.last().mode, FileDialogRequest::OpenFile);
    EXPECT_EQ(prompter.fileDialogs.last().caption, "Open Database...");
    EXPECT_EQ(GetDataSource(dlg.Logic().WorkingConnStr()), existing);
    // Opening an existing file selects the existing-catalogue choice and puts its path into the
    // working string.
    EXPECT_TRUE(dlg.TBXRadioButton2->isChecked());

    // The advanced form edits the connection string, one item a line.
    dlg.TBXCheckBox1->setChecked(true);
    dlg.BitBtn4->click();  // cancelled: unchanged
    ASSERT_EQ(prompter.queries.size(), 1);
    EXPECT_EQ(prompter.queries.last().caption, "Connection String");
    // The string is offered with each item on its own line.
    EXPECT_TRUE(prompter.queries.last().initial.contains(";\n"));
    EXPECT_EQ(GetDataSource(dlg.Logic().WorkingConnStr()), existing);
    prompter.queryAnswers.push_back(QString("Provider=X;\nData Source=") + chosen);
    dlg.BitBtn4->click();
    // The newlines of the edited answer are dropped and its items joined back into one string.
    EXPECT_EQ(dlg.Logic().WorkingConnStr(), "Provider=X;Data Source=" + chosen);
}

}  // namespace
