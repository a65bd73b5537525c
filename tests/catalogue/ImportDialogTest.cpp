/*
 * Drives the import dialog TfrmImportCatalog with the fake prompter standing in for file choosers
 * and messages. The dialog enables Start only after SetSource or a chosen file. StartBtnClick runs
 * the import to the end before returning and then shows the result on the status line, the
 * progress bar and a summary message. Importer() exposes the TCatalogueImporter underneath,
 * including the OnProgress callback the dialog uses, so a test can wrap it. An optional
 * CatalogueImportRequest switches the dialog to an upgrade mode with a fixed source.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "catalogue/ui/ImportUnit.h"
#include "support/CatalogueFixture.h"
#include "support/SqlFixture.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

struct ImportDialog : CatalogueFixture {
    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
    }
};

// Without a source, Start, the aliases box and the tags-only choice are disabled. The fixture
// source holds two records and one tag, as the summary reports. The summary separates its lines
// with "\r".
TEST_F(ImportDialog, NormalModeWaitsForASourceThenImports) {
    TfrmImportCatalog dlg(dm(), prompter);
    EXPECT_EQ(dlg.windowTitle(), "Import DataBase...");
    EXPECT_TRUE(dlg.RecordsAndTagsRadio->isChecked());
    EXPECT_TRUE(dlg.AliasesCheck->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(dlg.StartBtn), static_cast<QWidget*>(dlg.AliasesCheck),
                       static_cast<QWidget*>(dlg.TagsOnlyRadio)})
        EXPECT_FALSE(w->isEnabled());
    const QString source = program.path("old.pmc");
    test::buildFromSql(source, test::fixture(2));
    dlg.SetSource(source);
    EXPECT_TRUE(dlg.StartBtn->isEnabled());
    dlg.AliasesCheck->setChecked(false);
    dlg.StartBtnClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.StatusLabel->text(), "Done.");
    EXPECT_FALSE(dlg.ProgressBar->isEnabled());
    EXPECT_EQ(dlg.ProgressBar->value(), dlg.ProgressBar->maximum());
    EXPECT_EQ(prompter.messages.last().text,
              "Operation done.\rImported:\r  Records:2\r  Tags:1\r  Aliases:0");
}

TEST_F(ImportDialog, TheCancelButtonStopsARunningImport) {
    const QString source = newCatalogue("Big.pmc");
    // 5000 rows, so the import is still running when the first progress call arrives.
    patch(source, {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                   "INSERT INTO MAIN_TABLE (NAME) SELECT 'film ' || i FROM n"});
    TfrmImportCatalog dlg(dm(), prompter);
    dlg.SetSource(source);
    QString caption;
    const auto shown = dlg.Importer().OnProgress;
    // The wrapper keeps the dialog's own handler. On the first call with progress it reads the
    // cancel button's caption, "&Stop" while running, and presses it.
    dlg.Importer().OnProgress = [&](int done, int total) {
        shown(done, total);
        if (done > 0 && caption.isEmpty()) {
            caption = dlg.CancelBtn->text();
            dlg.CancelBtn->click();
        }
    };
    dlg.StartBtnClick();
    EXPECT_EQ(caption, "&Stop");
    // Once the import has stopped, the button is "&Cancel" again and the dialog is not accepted.
    EXPECT_EQ(dlg.CancelBtn->text(), "&Cancel");
    EXPECT_TRUE(dlg.Importer().Stopped());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.StatusLabel->text(), "Stopped.");
    EXPECT_LT(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 5000);
}

// With a request, the source chooser, the import choices and the aliases box are hidden. The
// message is shown with "\r\n" turned into "\n", and the status line shows the source path. Start
// is enabled at once, with records and tags plus aliases chosen.
TEST_F(ImportDialog, UpgradeModeHidesTheChoices) {
    CatalogueImportRequest request;
    request.sourcePath = program.path("Films.pmc_version_x3_1.pmc");
    request.message = "Database version (x3) you trying to open is old.\r\nline two";
    TfrmImportCatalog dlg(dm(), prompter, &request);
    EXPECT_TRUE(dlg.SelectFileBtn->isHidden());
    EXPECT_TRUE(dlg.RecordsOnlyRadio->isHidden());
    EXPECT_TRUE(dlg.AliasesCheck->isHidden());
    EXPECT_FALSE(dlg.MessageLabel->isHidden());
    EXPECT_EQ(dlg.MessageLabel->text(),
              "Database version (x3) you trying to open is old.\nline two");
    EXPECT_EQ(dlg.StatusLabel->text(), request.sourcePath);
    EXPECT_TRUE(dlg.StartBtn->isEnabled());
    EXPECT_EQ(dlg.Importer().Choice, TCatalogueImporter::RecordsAndTags);
    EXPECT_TRUE(dlg.Importer().ImportAliases);
}

TEST_F(ImportDialog, SourceIsChosenThroughThePrompter) {
    TfrmImportCatalog dlg(dm(), prompter);
    // No answer is queued, so the fake chooser returns nothing and Start stays disabled.
    dlg.SelectFileBtn->click();  // cancelled
    ASSERT_EQ(prompter.fileDialogs.size(), 1);
    EXPECT_EQ(prompter.fileDialogs.last().mode, FileDialogRequest::OpenFile);
    EXPECT_EQ(prompter.fileDialogs.last().caption, "Select catalog file...");
    EXPECT_EQ(prompter.fileDialogs.last().filter, "DataBase files (*.pmc)");
    EXPECT_FALSE(dlg.StartBtn->isEnabled());
    const QString source = program.path("old.pmc");
    test::buildFromSql(source, test::fixture(2));
    prompter.fileDialogAnswers.push_back({source});
    dlg.SelectFileBtn->click();
    EXPECT_TRUE(dlg.StartBtn->isEnabled());
    EXPECT_EQ(dlg.Importer().SourcePath, source);
}

}  // namespace

// SetSource moves focus away from the file button, so Return reaches the button that starts the
// import.
TEST_F(ImportDialog, EnterStartsTheImportOnceASourceIsChosen) {
    TfrmImportCatalog dlg(dm(), prompter);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    const QString source = program.path("old.pmc");
    test::buildFromSql(source, test::fixture(2));
    dlg.SelectFileBtn->setFocus();
    dlg.SetSource(source);
    // Enter on the file button would open the chooser again.
    ASSERT_NE(QApplication::focusWidget(), dlg.SelectFileBtn);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.StatusLabel->text(), "Done.");
}

// The status line must show the same error text as the last message, not stay at "Opening
// Database...".
TEST_F(ImportDialog, ASourceThatCannotBeOpenedIsToldOnTheStatusLine) {
    TfrmImportCatalog dlg(dm(), prompter);
    const QString source = program.path("notes.pmc");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("these are not films\n");
    f.close();
    dlg.SetSource(source);
    dlg.StartBtnClick();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_FALSE(prompter.messages.isEmpty());
    EXPECT_EQ(dlg.StatusLabel->text(), prompter.messages.last().text);
    EXPECT_NE(dlg.StatusLabel->text(), "Opening Database...");
}
