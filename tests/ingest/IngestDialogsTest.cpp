/*
 * Checks the smaller ingest dialogs without a catalogue: the source-choice dialog, the disc-wait
 * dialog that polls volumes, and the path prompt in its file, folder and masked-folder modes. Each
 * test builds its dialog directly from fake volumes, a scripted prompter or a temporary ini
 * config. It then checks titles, which controls are shown and what the prompter was asked.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "app/IniUnit.h"
#include "ingest/ui/CDInsertUnit.h"
#include "ingest/ui/SelFileUnit.h"
#include "ingest/ui/SelSrcFileUnit.h"
#include "support/FakeVolumes.h"
#include "support/Fixtures.h"
#include "support/ScriptedPrompter.h"

using namespace pellmora;

namespace {

TEST(SourceDialog, PicturesSelectOnlyEnabledKinds) {
    // Only HDD and local net are enabled; the addresses feed the radio labels, and an empty
    // address gives a label without brackets.
    const bool flags[4] = {true, false, true, false};
    const QString addresses[4] = {"/films/a.avi", "", "//srv/a.avi", ""};
    TdlgSelSourceFile dlg(MakeSourceChoice(flags, addresses));
    EXPECT_EQ(dlg.windowTitle(), "Select source...");
    EXPECT_EQ(dlg.CheckedKind(), LocHdd);
    EXPECT_EQ(dlg.Radio[0]->text(), "Hard Disk Drive (/films/a.avi)");
    EXPECT_EQ(dlg.Radio[1]->text(), "Compact Disk");
    // Clicking the picture of the disabled CD kind leaves the checked kind unchanged.
    dlg.PictureClick(LocCd);
    EXPECT_EQ(dlg.CheckedKind(), LocHdd);
    dlg.PictureClick(LocLocalNet);
    EXPECT_EQ(dlg.CheckedKind(), LocLocalNet);
}

TEST(DiscPrompt, FindsTheDiscOnItsFirstPollAndStopsPolling) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("E/films");
    QDir(dir.path()).mkpath("F/films");
    test::writeFile(dir.filePath("F/films/a.avi"), "x");
    const TVolumes volumes =
        test::fakeVolumes({{dir.filePath("E"), "iso9660"}, {dir.filePath("F"), "iso9660"}});
    // The wanted file is on E, but only F holds films/a.avi, so the waiter finds the disc in the
    // other iso9660 volume.
    TDiscWaiter waiter(dir.filePath("E/films/a.avi"), "Plaese insert CD with \r\nE", volumes);
    TdlgCdWait dlg(waiter);
    EXPECT_EQ(dlg.windowTitle(), "Insert CD...");
    // The \r\n in the message is shown as a single line break.
    EXPECT_EQ(dlg.MessageLabel->text(), "Plaese insert CD with \nE");
    EXPECT_EQ(dlg.PollTimer.interval(), 3000);
    // exec returns on the first poll, without waiting for the 3000 ms interval.
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_FALSE(dlg.PollTimer.isActive());
    EXPECT_EQ(waiter.Found(), dir.filePath("F/films/a.avi"));
}

TEST(PathPromptDialog, ModesShowTheirControls) {
    QTemporaryDir dir;
    AppPaths paths = AppPaths::portable(dir.path());
    TIniConfig config(dir.filePath("p.ini"), paths);
    test::ScriptedPrompter prompter;
    TfrmSelectFile file(TfrmSelectFile::FileMode, "Import file...", "File:", config, prompter);
    EXPECT_EQ(file.windowTitle(), "Import file...");
    EXPECT_TRUE(file.MaskCombo->isHidden());
    EXPECT_TRUE(file.SubdirsCheck->isHidden());
    TfrmSelectFile masked(TfrmSelectFile::FolderWithMaskMode, "Import folder...", "Folder:", config,
                          prompter);
    EXPECT_FALSE(masked.MaskCombo->isHidden());
    EXPECT_EQ(masked.MaskCombo->currentText(), "*.*");
    // The masked-folder mode lists 31 masks with *.ogv last, shows 16 at a time, and starts at *.*
    // with subdirectories off.
    EXPECT_EQ(masked.MaskCombo->count(), 31);  // today's containers follow the historical list
    EXPECT_EQ(masked.MaskCombo->itemText(30), "*.ogv");
    EXPECT_EQ(masked.MaskCombo->maxVisibleItems(), 16);
    EXPECT_FALSE(masked.SubdirsCheck->isChecked());
    EXPECT_EQ(masked.SubdirsCheck->text(), "Search subdirectories");
}

TEST(PathPromptDialog, BrowseAsksThroughThePrompter) {
    QTemporaryDir dir;
    AppPaths paths = AppPaths::portable(dir.path());
    TIniConfig config(dir.filePath("p.ini"), paths);
    test::ScriptedPrompter prompter;
    TfrmSelectFile file(TfrmSelectFile::FileMode, "Import file...", "File:", config, prompter);
    file.StartFolder = dir.path();
    file.PathEdit->setText("kept");
    // No answer is queued, so the dialog is cancelled and the typed text stays.
    file.BrowseBtn->click();  // cancelled
    ASSERT_EQ(prompter.fileDialogs.size(), 1);
    EXPECT_EQ(prompter.fileDialogs.last().mode, FileDialogRequest::OpenFile);
    EXPECT_EQ(prompter.fileDialogs.last().caption, "Import file...");
    // File mode starts browsing in StartFolder, and the dialog shows hidden files.
    EXPECT_EQ(prompter.fileDialogs.last().folder, dir.path());
    EXPECT_TRUE(prompter.fileDialogs.last().showHidden);
    EXPECT_EQ(file.PathEdit->text(), "kept");
    prompter.fileDialogAnswers.push_back({dir.filePath("a.avi")});
    file.BrowseBtn->click();
    EXPECT_EQ(file.PathEdit->text(), dir.filePath("a.avi"));

    TfrmSelectFile folder(TfrmSelectFile::FolderMode, "Import folder...", "Folder:", config,
                          prompter);
    folder.PathEdit->setText(dir.path());
    prompter.fileDialogAnswers.push_back({dir.filePath("films")});
    folder.BrowseBtn->click();
    EXPECT_EQ(prompter.fileDialogs.last().mode, FileDialogRequest::Folder);
    EXPECT_EQ(prompter.fileDialogs.last().caption, "Select folder...");
    // Folder mode starts browsing in the folder already typed in the edit.
    EXPECT_EQ(prompter.fileDialogs.last().folder, dir.path());
    EXPECT_EQ(folder.PathEdit->text(), dir.filePath("films"));
}

}  // namespace
