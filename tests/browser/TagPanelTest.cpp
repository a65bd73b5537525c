/*
 * Tests the tag panel and its parts against a real catalogue: the sorted tag list with pictures,
 * ticks, tips and drag data; new, edit and delete through a scripted tag editor and the fixture's
 * recording prompter; writes the database refuses; list and icon styles; the tag dialog's checks;
 * the tab-nested description tree; tag menus and drops; column widths; and names holding line
 * breaks. The fixture builds a TTagPanel over the fixture's catalogue, prompter and tagEditor.
 * captions reads names in model order, and tick sets check states the way a view would.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>

#include "app/ui/FittingColumns.h"
#include "browser/ui/DescriptionTree.h"
#include "browser/ui/TagEditUnit.h"
#include "browser/ui/TagMenus.h"
#include "browser/ui/TagPanel.h"
#include "browser/ui/TagPictures.h"
#include "support/CatalogueFixture.h"
#include "support/ScriptedTagEditor.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

struct TagPanel : CatalogueFixture {
    // Declared before panel, which is given a reference to it, so panel is destroyed first.
    test::ScriptedTagEditor tagEditor;
    std::unique_ptr<TTagPanel> panel;
    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
        panel = std::make_unique<TTagPanel>(dm(), prompter, tagEditor);
    }
    // Reads names in model row order, so the result shows the list's sort order.
    QStringList captions() {
        QStringList c;
        for (int i = 0; i < panel->View()->Count(); ++i) c << panel->View()->Model()->Tag(i).Name;
        return c;
    }
    // Goes through setData with CheckStateRole, the path a view uses for a checkbox, so
    // ticksChanged is emitted as for a click.
    void tick(int row, bool on) {
        TTagListModel* m = panel->View()->Model();
        m->setData(m->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
};

TEST_F(TagPanel, ListIsSortedWithPicturesTicksAndTips) {
    ASSERT_TRUE(SaveTag(dm(), "drama", "Sad films", 2));
    // Picture index 40 has no icon, so the Action row should show a null decoration.
    ASSERT_TRUE(SaveTag(dm(), "Action", "", 40));  // a picture the program does not have
    ASSERT_TRUE(SaveTag(dm(), "Comedy", "Fun", 0));
    panel->Reload();
    TTagListModel* m = panel->View()->Model();
    // In Fatal mode any breach of the model rules during the rest of the test aborts it.
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(captions(), QStringList({"Action", "Comedy", "drama"}));
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole), "Name");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole), "Description");
    EXPECT_EQ(m->data(m->index(2, 1), Qt::DisplayRole), "Sad films");
    // The name column's tooltip is the tag's description.
    EXPECT_EQ(m->data(m->index(2, 0), Qt::ToolTipRole), "Sad films");
    EXPECT_FALSE(m->data(m->index(2, 0), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(m->data(m->index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());

    QSignalSpy ticks(panel.get(), &TTagPanel::ticksChanged);
    // Each change reports the whole ticked list in list order: ticking drama then Action gives
    // Action, drama.
    tick(2, true);
    tick(0, true);
    ASSERT_EQ(ticks.size(), 2);
    EXPECT_EQ(ticks.last().at(0).toStringList(), QStringList({"Action", "drama"}));
    tick(0, false);
    EXPECT_EQ(ticks.last().at(0).toStringList(), QStringList({"drama"}));

    // A reload clears the ticks without reporting a tick change.
    QSignalSpy reloaded(panel.get(), &TTagPanel::reloaded);
    panel->Reload();
    // Still three signals: Reload clears the ticks without ticksChanged but emits reloaded once.
    EXPECT_EQ(ticks.size(), 3);
    EXPECT_EQ(reloaded.size(), 1);
    EXPECT_TRUE(panel->View()->TickedNames().isEmpty());

    // A dragged tag carries its name.
    std::unique_ptr<QMimeData> mime(m->mimeData({m->index(1, 0)}));
    EXPECT_EQ(mime->data(kTagMimeType), "Comedy");
}

TEST_F(TagPanel, NewEditDeleteCommands) {
    // The scripted editor records the values it was opened with in shown, applies onEdit to them
    // and returns true as if OK were pressed.
    tagEditor.onEdit = [](TTagEdit& t) {
        t.Name = "Thriller";
        t.Description = "Tense";
        t.ImageIndex = 4;
        return true;
    };
    panel->NewTag();
    ASSERT_EQ(tagEditor.shown.size(), 1);
    // A new tag starts as "Untitled" with an editable name and picture 0.
    EXPECT_EQ(tagEditor.shown[0].Name, "Untitled");
    EXPECT_TRUE(tagEditor.shown[0].NameEditable);
    EXPECT_EQ(tagEditor.shown[0].ImageIndex, 0);
    EXPECT_EQ(captions(), QStringList({"Thriller"}));

    // Edit and Delete need a selected tag.
    EXPECT_FALSE(panel->DeleteAction()->isEnabled());
    EXPECT_FALSE(panel->PropertiesAction()->isEnabled());
    panel->EditTag();
    panel->DeleteSelectedTag();
    EXPECT_EQ(tagEditor.shown.size(), 1);
    EXPECT_TRUE(prompter.messages.isEmpty());

    panel->View()->SelectRow(0);
    EXPECT_TRUE(panel->DeleteAction()->isEnabled());
    // Only description and picture change; on edit the name is not editable.
    tagEditor.onEdit = [](TTagEdit& t) {
        t.Description = "Very tense";
        t.ImageIndex = 7;
        return true;
    };
    panel->EditTag();
    ASSERT_EQ(tagEditor.shown.size(), 2);
    EXPECT_FALSE(tagEditor.shown[1].NameEditable);
    // The editor opens with the values saved by NewTag.
    EXPECT_EQ(tagEditor.shown[1].Description, "Tense");
    EXPECT_EQ(tagEditor.shown[1].ImageIndex, 4);
    QList<TTagItem> tags = LoadTagList(dm());
    ASSERT_EQ(tags.size(), 1);
    EXPECT_EQ(tags[0].Description, "Very tense");
    EXPECT_EQ(tags[0].ImageIndex, 7);

    panel->View()->SelectRow(0);
    // The queued Cancel answers the confirmation, so the tag stays.
    prompter.answers.push_back(Answer::Cancel);
    panel->DeleteSelectedTag();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Realy delete the tag?");
    EXPECT_EQ(prompter.messages[0].caption, "Question...");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Question);
    EXPECT_EQ(prompter.messages[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(LoadTagList(dm()).size(), 1);
    panel->View()->SelectRow(0);
    // No answer is queued for this confirmation, and the delete goes ahead.
    panel->DeleteSelectedTag();  // OK
    EXPECT_TRUE(LoadTagList(dm()).isEmpty());
    EXPECT_EQ(panel->View()->Count(), 0);
}

TEST_F(TagPanel, ATagTheCatalogueRefusesIsToldToTheUser) {
    ASSERT_TRUE(SaveTag(dm(), "Kept", "As it was", 1));
    // Triggers abort every insert, update and delete on TAGS_TABLE, so each save or delete of a
    // tag fails in the database.
    for (const char* change : {"INSERT", "UPDATE", "DELETE"})
        conn().Execute(QString("CREATE TRIGGER refuse_%1 BEFORE %1 ON TAGS_TABLE "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                           .arg(change));
    tagEditor.onEdit = [](TTagEdit& t) {
        t.Name = "New";
        t.Description = "Changed";
        return true;
    };
    panel->Reload();
    panel->NewTag();
    panel->View()->SelectRow(0);
    panel->EditTag();
    panel->View()->SelectRow(0);
    panel->DeleteSelectedTag();  // answered OK
    // Only error messages are kept, leaving out the delete confirmation; new, edit and delete give
    // one each, in that order.
    const QStringList errors = [this] {
        QStringList out;
        for (const auto& m : prompter.messages)
            if (m.icon == MsgIcon::Error && m.caption == "Error...") out << m.text;
        return out;
    }();
    EXPECT_EQ(errors, QStringList({"The tag could not be saved.", "The tag could not be saved.",
                                   "The tag could not be deleted."}));
    const QList<TTagItem> tags = LoadTagList(dm());
    ASSERT_EQ(tags.size(), 1);
    EXPECT_EQ(tags[0].Description, "As it was");
    // After the failed writes the list still shows only the original tag.
    EXPECT_EQ(captions(), QStringList({"Kept"}));
}

TEST_F(TagPanel, ViewStyles) {
    TTagListView* v = panel->View();
    EXPECT_EQ(v->ViewStyle(), TTagListView::ListStyle);
    EXPECT_TRUE(panel->ListAction()->isChecked());
    // The icons action switches the view to QListView::IconMode and checks itself; SetViewStyle(1)
    // selects the icon style too.
    panel->IconsAction()->trigger();
    EXPECT_EQ(v->ViewStyle(), TTagListView::IconStyle);
    EXPECT_TRUE(panel->IconsAction()->isChecked());
    EXPECT_EQ(v->IconView()->viewMode(), QListView::IconMode);
    v->ToggleViewStyle();
    EXPECT_EQ(v->ViewStyle(), TTagListView::ListStyle);
    panel->SetViewStyle(1);
    EXPECT_EQ(v->ViewStyle(), TTagListView::IconStyle);
}

TEST(TagDialog, FieldsPictureListAndOk) {
    TdlgTagEdit dlg;
    EXPECT_EQ(dlg.windowTitle(), "Tag properties...");
    // The picture list has one entry for each tag picture.
    ASSERT_EQ(dlg.PictureList()->count(), TagPictureCount());
    EXPECT_EQ(dlg.PictureList()->item(5)->text(), "Icon 5");
    // The fields are name, description, picture and whether the name can be edited.
    dlg.Show({"Drama", "Line one\r\nLine two", 5, false});
    EXPECT_FALSE(dlg.NameEdit()->isEnabled());
    // CRLF is shown as LF in the editor and turned back into CRLF by Result.
    EXPECT_EQ(dlg.DescriptionEdit()->toPlainText(), "Line one\nLine two");
    EXPECT_TRUE(dlg.PictureList()->item(5)->isSelected());
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    EXPECT_TRUE(dlg.OkButton()->isDefault());
    TTagEdit r = dlg.Result();
    EXPECT_EQ(r.Description, "Line one\r\nLine two");
    EXPECT_EQ(r.ImageIndex, 5);

    dlg.Show({"Untitled", "", 0, true});
    EXPECT_TRUE(dlg.NameEdit()->isEnabled());
    // An empty name disables OK without showing the problem label; a name with a CR or LF disables
    // OK and shows the message.
    dlg.NameEdit()->setText("");
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    EXPECT_TRUE(dlg.NameProblemLabel()->isHidden());
    for (const char* name : {"Two\nlines", "Two\rlines"}) {
        dlg.NameEdit()->setText(name);
        EXPECT_FALSE(dlg.OkButton()->isEnabled());
        EXPECT_FALSE(dlg.NameProblemLabel()->isHidden());
        EXPECT_EQ(dlg.NameProblemLabel()->text(), "A tag name cannot contain line breaks.");
    }
    dlg.NameEdit()->setText("It's \"cult\"");
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    EXPECT_TRUE(dlg.NameProblemLabel()->isHidden());
    // OK also needs a selected picture; selecting item 3 enables it again and sets ImageIndex to
    // 3.
    dlg.PictureList()->clearSelection();
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    dlg.PictureList()->item(3)->setSelected(true);
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    EXPECT_EQ(dlg.Result().Name, "It's \"cult\"");
    EXPECT_EQ(dlg.Result().ImageIndex, 3);
}

TEST_F(TagPanel, DescriptionTreeNestsByTabs) {
    TDescriptionTree tree(dm());
    // Each CR ends a line and a leading tab puts the line under the last untabbed one: General
    // gets two children, Location one, and Location is expanded.
    tree.ShowText("General\r\tName: <A>\r\tRating: (0)\rLocation\r\t/a.avi\r");
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "General");
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->child(1)->text(0), "Rating: (0)");
    EXPECT_TRUE(tree.topLevelItem(1)->isExpanded());
    EXPECT_EQ(tree.topLevelItem(1)->child(0)->text(0), "/a.avi");

    conn().Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('Film')");
    QSignalSpy shown(&tree, &TDescriptionTree::recordShown);
    // Record 1 is the film just inserted, so its name fills the Name line, and recordShown is
    // emitted once.
    tree.ShowDescription("1");
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0), "Name: <Film>");
    EXPECT_EQ(shown.size(), 1);
    // A number with no record gives an Errors node holding the message.
    tree.ShowDescription("77");
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "Errors");
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0), "Record not found!");
}

}  // namespace

namespace {

TEST_F(TagPanel, ListPopupSubmenusAndDrops) {
    ASSERT_TRUE(SaveTag(dm(), "Drama", "", 1));
    ASSERT_TRUE(SaveTag(dm(), "Action", "", 2));
    // Sorted, Action is row 0 and Drama row 1.
    panel->Reload();  // Action, Drama
    // Tags are stored as names each followed by CRLF; record 1 has lowercase drama, record 2
    // Action, record 3 none.
    conn().Execute("INSERT INTO MAIN_TABLE (NAME, TAGS) VALUES ('A', ?), ('B', ?), ('C', NULL)",
                   {"drama\r\n", "Action\r\n"});
    TTagMenus menus(dm(), *panel->View());
    QStringList selected{"1"};
    // The lambda reads selected by reference, so later reassignments change which records the
    // menus act on.
    menus.SelectedNumbers = [&] { return selected; };
    QMenu tagsMenu("Tags"), attachMenu("Attach tag"), removeMenu("Remove tag");
    menus.Attach(&tagsMenu, &attachMenu, &removeMenu);
    QSignalSpy refreshed(&menus, &TTagMenus::refreshRequested);
    auto tagsOf = [&](int n) {
        return conn().ScalarValue("SELECT TAGS FROM MAIN_TABLE WHERE N = ?", {n}).toString();
    };

    // With one selected record only the Tags menu is shown, not the attach and remove menus.
    menus.UpdateVisibility(1);
    EXPECT_TRUE(tagsMenu.menuAction()->isVisible());
    EXPECT_FALSE(attachMenu.menuAction()->isVisible());
    // Emitting aboutToShow rebuilds the menu; an item is checked when the record has the tag,
    // names compared without regard to case.
    Q_EMIT tagsMenu.aboutToShow();  // rebuilt when it opens
    QList<QAction*> items = tagsMenu.actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Action");
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());  // drama, without regard to case
    EXPECT_TRUE(items[1]->isEnabled());
    // A checked item removes the tag, an unchecked one appends it; each change asks for one
    // refresh, so two in all.
    items[1]->trigger();  // checked: removes
    EXPECT_EQ(tagsOf(1), "");
    items[0]->trigger();  // unchecked: attaches
    EXPECT_EQ(tagsOf(1), "Action\r\n");
    EXPECT_EQ(refreshed.size(), 2);

    menus.FillTagsMenu(&tagsMenu, "999");  // record gone: items disabled
    EXPECT_FALSE(tagsMenu.actions()[0]->isEnabled());

    selected = {"1", "2", "3"};
    // With three records the Tags menu is hidden; attach appends Drama where it is missing, and
    // remove takes Action out where present, so record 2 goes from Action, Drama to Drama.
    menus.UpdateVisibility(3);
    EXPECT_FALSE(tagsMenu.menuAction()->isVisible());
    EXPECT_TRUE(removeMenu.menuAction()->isVisible());
    Q_EMIT attachMenu.aboutToShow();
    ASSERT_EQ(attachMenu.actions().size(), 2);
    attachMenu.actions()[1]->trigger();  // Drama to all three
    EXPECT_EQ(tagsOf(1), "Action\r\nDrama\r\n");
    EXPECT_EQ(tagsOf(3), "Drama\r\n");
    Q_EMIT removeMenu.aboutToShow();
    removeMenu.actions()[0]->trigger();  // Action from all three
    EXPECT_EQ(tagsOf(1), "Drama\r\n");
    EXPECT_EQ(tagsOf(2), "Drama\r\n");

    // Drops attach the panel's selected tag to the row under the pointer.
    EXPECT_FALSE(menus.DropSelectedTag("2"));  // no tag selected
    panel->View()->SelectRow(0);
    EXPECT_FALSE(menus.DropSelectedTag(QString()));  // no row
    EXPECT_TRUE(menus.DropSelectedTag("2"));
    EXPECT_EQ(tagsOf(2), "Drama\r\nAction\r\n");
}

// Names are shown whole; a width the user gives the column is kept across reloads.
TEST_F(TagPanel, TagNamesAreShownWholeAndTheUsersWidthIsKept) {
    ASSERT_TRUE(SaveTag(dm(), "Favourites of the whole family", "Watched together", 3));
    ASSERT_TRUE(SaveTag(dm(), "Fun", "", 0));
    // Shown at a size so the header gets real widths; the name column must be at least WholeWidth,
    // the width of the whole longest name.
    panel->resize(320, 240);
    panel->show();
    panel->Reload();
    QTreeView* list = panel->View()->ListView();
    EXPECT_GE(list->columnWidth(0), WholeWidth(list, 0));
    // A width the user sets survives Reload.
    list->header()->resizeSection(0, 70);
    panel->Reload();
    EXPECT_EQ(list->columnWidth(0), 70);
}

TEST_F(TagPanel, ANameWithALineBreakIsRefusedWithAMessage) {
    tagEditor.onEdit = [](TTagEdit& t) {
        t.Name = "a\nb";
        return true;
    };
    // A name with a line break is refused with an error before saving, so nothing is stored.
    panel->NewTag();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "A tag name cannot contain line breaks.");
    EXPECT_EQ(prompter.messages[0].caption, "Error...");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(LoadTagList(dm()).isEmpty());

    // A tag stored so before: it can be neither attached nor saved again.
    conn().Execute(
        "INSERT INTO TAGS_TABLE (TAG_NAME, TAG_DESCRIPTION, IMAGE_INDEX) VALUES (?, '', 0)",
        {"x\ry"});
    panel->Reload();
    conn().Execute("INSERT INTO MAIN_TABLE (NAME, TAGS) VALUES ('A', ?)", {"Drama\r\n"});
    TTagMenus menus(dm(), *panel->View());
    menus.SelectedNumbers = [] { return QStringList{"1", "2"}; };
    QMenu tagsMenu, attachMenu;
    menus.FillTagsMenu(&tagsMenu, "1");
    menus.FillManyMenu(&attachMenu, true);
    // The stored name is disabled in both menus, a drop of it is refused and the record keeps its
    // tags.
    EXPECT_FALSE(tagsMenu.actions().value(0)->isEnabled());
    EXPECT_FALSE(attachMenu.actions().value(0)->isEnabled());
    panel->View()->SelectRow(0);
    EXPECT_FALSE(menus.DropSelectedTag("1"));
    EXPECT_EQ(conn().ScalarValue("SELECT TAGS FROM MAIN_TABLE WHERE N = 1").toString(),
              "Drama\r\n");
    tagEditor.onEdit = [](TTagEdit&) { return true; };
    // Saving it again raises a second message.
    panel->EditTag();
    EXPECT_EQ(prompter.messages.size(), 2);
}

}  // namespace
