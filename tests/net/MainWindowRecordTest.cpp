/*
 * Tests that the main window's "RecordItem" action opens one record window bound to the list's
 * current record, and that this window follows later selection changes. They also check that
 * "Apply" writes to the catalogue and updates the list row at once. The fixture builds the main
 * window over the records fixture's application services with a null preview player. Helpers
 * select a row by record number and collect the record windows from the MDI area. The second test
 * switches catalogues through "SelectDBItem" and checks that the open window rebinds, and that
 * Apply reports, through the prompter, when fields are unchanged or no record exists.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <memory>

#include "browser/MainListModel.h"
#include "browser/ui/DataBasePanel.h"
#include "net/ui/RecordUnit.h"
#include "records/RecordsFixture.h"
#include "shell/ui/MainUnit.h"
#include "support/NullPlayer.h"

using namespace pellmora;

namespace {

struct MainWindowRecordGather : test::RecordsFixture {
    // Declared before w, so it is destroyed after the main window that holds it through
    // TMainServices.
    TPreviewPlayer player{test::NullPlayerOptions()};
    std::unique_ptr<TfrmMain> w;

    // Scans every subwindow of the MDI area named "MDIClient" and keeps those whose widget is a
    // TfrmRecord; other subwindows are skipped. The list is rebuilt on each call, so it shows the
    // windows open at that moment.
    QList<TfrmRecord*> recordWindows() {
        QList<TfrmRecord*> out;
        for (QMdiSubWindow* sub : w->findChild<QMdiArea*>("MDIClient")->subWindowList())
            if (auto* r = qobject_cast<TfrmRecord*>(sub->widget())) out << r;
        return out;
    }
    void openMainWindow() {
        // Called after the test has added its records, so the window is built over tables reopened
        // with them.
        dm().ReopenCatalogueTables();
        w = std::make_unique<TfrmMain>(TMainServices{app->config, app->dm, app->lifecycle,
                                                     app->session, prompter, sourceDialogs, volumes,
                                                     program.path(), player});
        // A fatal assertion here only leaves this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test too.
        ASSERT_FALSE(w->NoCatalogue());
        w->show();
    }
    void select(const QString& number) {
        auto* list = w->findChild<QTreeView*>("MainListView");
        // Maps the record number to its model row and makes that row the only current selection,
        // which is the change the record window follows.
        list->selectionModel()->setCurrentIndex(
            w->DataBase().Model()->index(w->DataBase().Model()->RowOfNumber(number), 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

TEST_F(MainWindowRecordGather, RecordItemOpensOneWindowThatFollowsTheList) {
    const QString first = add("Alpha");
    const QString second = add("Beta");
    ASSERT_NO_FATAL_FAILURE(openMainWindow());
    select(first);

    QAction* item = w->findChild<QAction*>("RecordItem");
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();
    // A second trigger must reuse the open window rather than add another.
    item->trigger();
    ASSERT_EQ(recordWindows().size(), 1);
    TfrmRecord* r = recordWindows().first();
    EXPECT_EQ(r->BoundRecord(), first);

    select(second);
    // No further action is needed: moving the list selection alone rebinds the window.
    EXPECT_EQ(r->BoundRecord(), second);
    auto* name = qobject_cast<QLineEdit*>(r->FieldWidget("NAME"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "Beta");

    // "Apply" stores the record and the list shows it at once.
    name->setText("Gamma");
    QTest::mouseClick(r->findChild<QPushButton*>("ApplyBtn"), Qt::LeftButton);
    // col reads the stored value, so this shows that Apply committed the change.
    EXPECT_EQ(col(second, "NAME").toString(), "Gamma");
    const int row = w->DataBase().Model()->RowOfNumber(second);
    ASSERT_GE(row, 0);
    // The list row's caption changes without reselecting or reopening anything.
    EXPECT_EQ(w->DataBase().Model()->Row(row).Caption, "Gamma");
    EXPECT_EQ(r->BoundRecord(), second);
}

TEST_F(MainWindowRecordGather, AfterSelectDatabaseTheWindowShowsTheNewCatalogueAndApplySpeaks) {
    const QString first = add("Alpha");
    ASSERT_NO_FATAL_FAILURE(openMainWindow());
    select(first);
    w->findChild<QAction*>("RecordItem")->trigger();
    ASSERT_EQ(recordWindows().size(), 1);
    TfrmRecord* r = recordWindows().first();
    auto* name = qobject_cast<QLineEdit*>(r->FieldWidget("NAME"));
    ASSERT_TRUE(name);
    ASSERT_EQ(name->text(), "Alpha");
    auto* apply = r->findChild<QPushButton*>("ApplyBtn");

    // Unchanged fields: "Apply" says so instead of doing nothing.
    QTest::mouseClick(apply, Qt::LeftButton);
    // Applying unchanged fields produces exactly one message.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Nothing to apply: no field was changed.");

    // Another catalogue whose first record has the same number.
    const QString other = newCatalogue("Other.pmc");
    patch(other, {"INSERT INTO MAIN_TABLE (NAME) VALUES ('Omega')"});
    // Replaces the catalogue dialog: it points the configured connection at the new file and
    // returns true to accept the choice.
    catalogueDialogs.onSelect = [&](int) {
        app->config.ConnStr = BuildJetConnectionString(other);
        return true;
    };
    w->findChild<QAction*>("SelectDBItem")->trigger();
    ASSERT_EQ(conn().FileName(), other);
    const QString omega = w->DataBase().SelectedRecordNumber();
    // Both catalogues' first records share a number, so the bound number stays the same while the
    // fields must still reload.
    ASSERT_EQ(omega, first);
    EXPECT_EQ(r->BoundRecord(), omega);
    EXPECT_EQ(name->text(), "Omega");

    // A change goes to the record on display, in the open catalogue.
    name->setText("Omega II");
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(col(omega, "NAME").toString(), "Omega II");
    // The count stays at one, because a successful Apply shows no message.
    EXPECT_EQ(prompter.messages.size(), 1);

    // No record at all: told, not ignored.
    patch(other, {"DELETE FROM MAIN_TABLE"});
    // The configuration still names the other catalogue, so this reopens it, now with no rows.
    w->findChild<QAction*>("SelectDBItem")->trigger();
    EXPECT_TRUE(r->BoundRecord().isEmpty());
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages[1].text, "No record to apply to: select one in the list.");
}

}  // namespace
