// The record window's "Apply" over a server catalogue that another client changes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "catalogue/DataUnit.h"
#include "net/ui/RecordUnit.h"
#include "support/EngineFixture.h"

using namespace pellmora;
using pellmora::test::Engine;

namespace {

// Runs the record window on a server engine, with a second connection playing another client that
// edits the same row behind the window's back.
struct RecordWindowConflict : test::EngineFixture {
    TDbConnection other;  // the other client
    std::unique_ptr<TfrmRecord> w;
    QString number;
    int refreshes = 0;

    void SetUp() override {
        EngineFixture::SetUp();
        PELLMORA_SKIP_WITHOUT_ENGINE();
        ASSERT_TRUE(openCatalogue());
        other.SetConnectionString(connStr);
        other.Open();
        // Two rows are inserted, and number takes the largest N, which is the row the window
        // edits.
        other.Execute("INSERT INTO MAIN_TABLE (NAME, DIRECTOR) VALUES ('first', 'Nobody')");
        other.Execute("INSERT INTO MAIN_TABLE (NAME, DIRECTOR) VALUES ('Alien', 'Nobody')");
        number = other.ScalarValue("SELECT max(N) FROM MAIN_TABLE").toString();
        // Reopened so that the data module sees the rows inserted over the other connection.
        ASSERT_TRUE(dm().ReopenCatalogueTables());
        w = std::make_unique<TfrmRecord>(app->config, dm(), prompter);
        // The window takes its record from this lambda, and FollowSelection binds to it.
        // RefreshList only counts the calls, so the test can check when the list would be
        // refreshed.
        w->SelectedRecord = [this] { return number; };
        w->RefreshList = [this] { ++refreshes; };
        w->FollowSelection();
        w->resize(900, 700);
        w->show();
    }
    QLineEdit* nameField() { return qobject_cast<QLineEdit*>(w->FieldWidget("NAME")); }
    QVariant stored(const QString& column) {
        return other.ScalarValue("SELECT " + column + " FROM MAIN_TABLE WHERE N = ?",
                                 {number.toLongLong()});
    }
};

TEST_P(RecordWindowConflict, ApplyAsksWhenAnotherClientChangedTheRecordAndObeys) {
    const struct {
        // Index into the offered choices. For example, answer 1 (Overwrite) stores "Alien mine"
        // while DIRECTOR stays "Them", because only NAME was edited. Answer 2 (Cancel) keeps the
        // edit on screen and leaves it pending.
        int answer;  // Reload, Overwrite, Cancel
        const char* stored;
        const char* shown;
        bool changedAfter;
    } cases[] = {
        {0, "theirs", "theirs", false},
        {1, "Alien mine", "Alien mine", false},
        {2, "theirs", "Alien mine", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Resets the row on each pass, so every case loads "Alien" before typing.
        other.Execute("UPDATE MAIN_TABLE SET NAME = 'Alien', DIRECTOR = 'Nobody' WHERE N = ?",
                      {number.toLongLong()});
        w->LoadRecord(number);
        prompter.choices.clear();
        prompter.choiceAnswers = {c.answer};
        refreshes = 0;
        ASSERT_EQ(nameField()->text(), "Alien");
        QTest::keyClicks(nameField(), " mine");
        // The other client's change comes after the load, which is what makes Apply see a
        // conflict.
        other.Execute("UPDATE MAIN_TABLE SET NAME = 'theirs', DIRECTOR = 'Them' WHERE N = ?",
                      {number.toLongLong()});
        // The main list moved the data module's row meanwhile.
        dm().MainTable.First();

        QTest::mouseClick(w->findChild<QPushButton*>("ApplyBtn"), Qt::LeftButton);
        ASSERT_EQ(prompter.choices.size(), 1);
        // The dialog offers exactly these three choices, in this order.
        EXPECT_EQ(prompter.choices[0].choices, QStringList({"Reload", "Overwrite", "Cancel"}));
        EXPECT_TRUE(prompter.choices[0].text.startsWith(
            "The record \"Alien\" was changed by someone else since you opened it."));
        EXPECT_EQ(stored("NAME").toString(), c.stored);
        EXPECT_EQ(stored("DIRECTOR").toString(), "Them");
        EXPECT_EQ(nameField()->text(), c.shown);
        EXPECT_EQ(w->FieldsChanged(), c.changedAfter);
        // Whatever the answer, the shared table must end outside any edit state.
        EXPECT_EQ(dm().MainTable.State(), DataSetState::Browse);
        // Only Overwrite writes the row, so only it refreshes the list.
        EXPECT_EQ(refreshes, c.answer == 1 ? 1 : 0);
        EXPECT_TRUE(prompter.messages.isEmpty());
    }
}

// Instantiated for the server engine alone.
INSTANTIATE_TEST_SUITE_P(Engines, RecordWindowConflict, ::testing::Values(Engine::Server),
                         test::EngineName);

}  // namespace
