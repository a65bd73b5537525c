#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "browser/CategoryTicks.h"
#include "browser/ui/SelCategUnit.h"
#include "records/FileRenLogic.h"
#include "records/ui/FileRenUnit.h"

using namespace pellmora;

namespace {

TEST(FileRename, SanitizeAndListItems) {
    EXPECT_EQ(SanitizeFileName(" !\"#$%&'*+,-:;<=>?@^`|~"), QString(23, '_'));
    EXPECT_EQ(SanitizeFileName("a.b[1](2)_/\\Ü\x7f"), "a.b[1](2)_/\\Ü\x7f");
    const QStringList items = RenameListItems("My Film (2004).avi", "old.avi");
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0], "my_film_(2004).avi");
    EXPECT_EQ(items[1], "MY_FILM_(2004).AVI");
    EXPECT_EQ(items[2], "My_Film_(2004).avi");
    EXPECT_EQ(items[3], "my film (2004).avi");
    EXPECT_EQ(items[4], "MY FILM (2004).AVI");
    EXPECT_EQ(items[5], "old.avi");
    EXPECT_EQ(RenameSelectionLength("My Film (2004).avi"), 14);
    EXPECT_EQ(RenameSelectionLength("noext"), 5);
}

TEST(FileRename, Dialog) {
    TfrmFileRename dlg("/films/new/My Film (2004).avi");
    EXPECT_EQ(dlg.windowTitle(), "Rename file...");
    EXPECT_EQ(dlg.Folder(), "/films/new/");
    EXPECT_EQ(dlg.NameCombo->currentText(), "My Film (2004).avi");
    dlg.SelectNamePart();
    EXPECT_EQ(dlg.NameCombo->lineEdit()->selectedText(), "My Film (2004)");
    dlg.RebuildList();
    EXPECT_EQ(dlg.NameCombo->count(), 6);
    EXPECT_EQ(dlg.NameCombo->currentText(), "My Film (2004).avi");
    dlg.NameCombo->setEditText("");
    EXPECT_FALSE(dlg.OkBtn->isEnabled());
    dlg.NameCombo->setEditText("x.avi");
    EXPECT_TRUE(dlg.OkBtn->isEnabled());
}

TEST(SelectCategories, TicksAndAtLeastOne) {
    EXPECT_EQ(InitialCategoryTicks({"Comedy", "drama"}, {"Drama"}),
              QVector<bool>({false, false, true}));
    EXPECT_EQ(TickedCategories({"Comedy", "drama"}, {true, false, true}),
              QStringList({"", "drama"}));
    TfrmSelCategories dlg({"Comedy", "drama"}, {"Drama"});
    EXPECT_EQ(dlg.windowTitle(), "Select categories...");
    EXPECT_EQ(dlg.CategoryList->item(0)->text(), "<uncategorised>");
    EXPECT_EQ(dlg.CategoryList->item(2)->checkState(), Qt::Checked);
    dlg.CategoryList->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(dlg.CategoryList->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(dlg.Selected(), QStringList({""}));
    EXPECT_GE(dlg.minimumWidth(), 270);
}

}  // namespace
