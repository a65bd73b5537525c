// Two clients editing the same record of a server catalogue: the edit session
// and the edit dialog over a real server, the other client on a connection of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "catalogue/DataUnit.h"
#include "records/RecordEditSession.h"
#include "records/ui/EditDataUnit.h"
#include "records/ui/QtRecordEditor.h"
#include "support/EngineFixture.h"

using namespace pellmora;
using pellmora::test::Engine;
using Conflict = TRecordEditSession::Conflict;

namespace {

// Order matters: each value is both the index of its label in kChoices and the answer the prompter
// returns, and the prompter must offer exactly these labels.
enum Choice { kReload, kOverwrite, kCancel };
const QStringList kChoices = {"Reload", "Overwrite", "Cancel"};

struct EditConflict : test::EngineFixture {
    std::unique_ptr<TRecordEditSession> session;
    // A second connection on the same connection string, so its changes reach the server apart
    // from the data module's.
    TDbConnection other;  // the other client

    void SetUp() override {
        EngineFixture::SetUp();
        PELLMORA_SKIP_WITHOUT_ENGINE();
        ASSERT_TRUE(openCatalogue());
        ASSERT_TRUE(dm().ReopenCatalogueTables());
        other.SetConnectionString(connStr);
        other.Open();
        // Built last, over the data module whose catalogue tables were just reopened.
        session = std::make_unique<TRecordEditSession>(dm());
    }
    QString add(const QString& name) {
        other.Execute("INSERT INTO MAIN_TABLE (NAME, RATING) VALUES (?, 1)", {name});
        // The new row's key is read back as max(N), which holds only while no other insert runs
        // between the two statements.
        return other.ScalarValue("SELECT max(N) FROM MAIN_TABLE").toString();
    }
    QVariant stored(const QString& n, const QString& column) {
        return other.ScalarValue("SELECT " + column + " FROM MAIN_TABLE WHERE N = ?",
                                 {n.toLongLong()});
    }
    qint64 version(const QString& n) { return stored(n, "ROW_VERSION").toLongLong(); }
    // The other client's change, as plain SQL would make it.
    void theyChange(const QString& n) {
        // Changes NAME, which the session also edits, and RATING, which it does not, so each test
        // can check that their RATING survives every answer.
        other.Execute("UPDATE MAIN_TABLE SET NAME = 'theirs', RATING = 4 WHERE N = ?",
                      {n.toLongLong()});
    }
    DataSetState state() { return dm().MainTable.State(); }
};

struct EditConflictOnServer : EditConflict {};

TEST_P(EditConflictOnServer, EachAnswerGivesItsStoredRowAndShownValues) {
    // versionsMoved counts ROW_VERSION steps after the other client's update, and only an
    // overwrite writes the row again. Cancel leaves the stored row theirs, the shown NAME mine and
    // the data set still in Edit.
    const struct {
        const char* what;
        Choice answer;
        bool resumed;  // edited as the record window does: shown, left, come back to
        const char* storedName;
        const char* shownName;
        qint64 versionsMoved;  // past the other client's update
        DataSetState state;
    } cases[] = {
        {"reload", kReload, false, "theirs", "theirs", 0, DataSetState::Browse},
        {"overwrite", kOverwrite, false, "mine", "mine", 1, DataSetState::Browse},
        {"cancel", kCancel, false, "theirs", "mine", 0, DataSetState::Edit},
        {"overwrite after coming back", kOverwrite, true, "mine", "mine", 1, DataSetState::Browse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString n = add("shown"), elsewhere = add("elsewhere");
        ASSERT_TRUE(session->Locate(n));
        EXPECT_EQ(session->Value("NAME").toString(), "shown");
        // The main list moves the data module's row meanwhile.
        if (c.resumed) {
            // Moving the main table's cursor to another row means the session must find its record
            // again through Resume before editing.
            ASSERT_TRUE(dm().MainTable.Locate("N", elsewhere));
        }
        const qint64 before = version(n);
        theyChange(n);
        if (c.resumed) {
            ASSERT_TRUE(session->Resume(n));
        }
        ASSERT_TRUE(session->SetValue("NAME", "mine"));

        // The first store after their update must refuse. Nothing is written, and ROW_VERSION
        // shows only their single step.
        EXPECT_FALSE(session->Store());
        EXPECT_EQ(session->LastConflict(), Conflict::Changed);
        EXPECT_TRUE(session->ConflictText().startsWith(
            "The record \"shown\" was changed by someone else since you opened it."))
            << session->ConflictText().toStdString();
        EXPECT_EQ(stored(n, "NAME").toString(), "theirs");
        EXPECT_EQ(version(n), before + 1);

        if (c.answer == kReload) {
            // Reload takes their row, so the session now shows their NAME.
            EXPECT_TRUE(session->Reload());
        }
        if (c.answer == kOverwrite) {
            // After Overwrite the row holds this session's NAME and still their RATING.
            EXPECT_TRUE(session->Overwrite());
        }
        EXPECT_EQ(stored(n, "NAME").toString(), c.storedName);
        // Their change of a column we did not touch stays in every case.
        EXPECT_EQ(stored(n, "RATING").toInt(), 4);
        EXPECT_EQ(version(n), before + 1 + c.versionsMoved);
        EXPECT_EQ(session->Value("NAME").toString(), c.shownName);
        EXPECT_EQ(session->Value("RATING").toInt(), 4);
        EXPECT_EQ(state(), c.state);
        // Only Cancel keeps unsaved edits pending.
        EXPECT_EQ(session->Modified(), c.answer == kCancel);
        if (c.answer == kCancel) {
            // Going back to the edit asks again, until the user decides.
            EXPECT_FALSE(session->Store());
            EXPECT_EQ(session->LastConflict(), Conflict::Changed);
            // Overwrite after Cancel still works from the pending edit.
            ASSERT_TRUE(session->Overwrite());
            EXPECT_EQ(stored(n, "NAME").toString(), "mine");
        }
        // From then on the session stores over its own version without a question.
        ASSERT_TRUE(session->SetValue("NOTES", "later"));
        // After any answer the session knows the row's current version, so the next store goes
        // through and moves it by exactly one.
        const qint64 now = version(n);
        EXPECT_TRUE(session->Store());
        EXPECT_EQ(session->LastConflict(), Conflict::None);
        EXPECT_EQ(version(n), now + 1);
    }
}

TEST_P(EditConflictOnServer, ARecordDeletedMeanwhileIsToldAndNothingIsStored) {
    const QString n = add("shown"), kept = add("kept");
    ASSERT_TRUE(session->Locate(n));
    ASSERT_TRUE(session->SetValue("NAME", "mine"));
    other.Execute("DELETE FROM MAIN_TABLE WHERE N = ?", {n.toLongLong()});

    // Settle, like Store, reports the conflict; for a deleted row the kind is Deleted.
    EXPECT_FALSE(session->Settle());
    EXPECT_EQ(session->LastConflict(), Conflict::Deleted);
    EXPECT_TRUE(session->ConflictText().startsWith(
        "The record \"shown\" was deleted by someone else since you opened it."))
        << session->ConflictText().toStdString();
    // Drop abandons the edit and returns the data set to Browse without writing, so only the kept
    // row remains and no row is named mine.
    session->Drop();
    EXPECT_EQ(state(), DataSetState::Browse);
    EXPECT_EQ(other.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 1);
    EXPECT_EQ(other.ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE NAME = 'mine'").toInt(), 0);
    // The session goes on with another record.
    ASSERT_TRUE(session->Locate(kept));
    ASSERT_TRUE(session->SetValue("NAME", "kept too"));
    EXPECT_TRUE(session->Store());
    EXPECT_EQ(stored(kept, "NAME").toString(), "kept too");
}

// Both engines: stores of one client alone never ask, and on a server each moves the
// version on by one.
struct EditAlone : EditConflict {};

TEST_P(EditAlone, StoresWithoutAnyOtherChangeNeverConflict) {
    const QString n = add("shown"), next = add("next");
    ASSERT_TRUE(session->Locate(n));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(session->SetValue("RATING", i + 1));
        // The second round goes through Settle instead of Store; both must commit without a
        // conflict.
        EXPECT_TRUE(i == 2 ? session->Settle() : session->Store()) << i;
        EXPECT_EQ(session->LastConflict(), Conflict::None);
        if (server()) {
            // A fresh row is at version 0 and each store adds one, so after round i the version
            // equals i; this is checked only on the server engine.
            EXPECT_EQ(version(n), i);
        }
    }
    // The last round set RATING to 3 + 1.
    EXPECT_EQ(stored(n, "RATING").toInt(), 4);
    // A change the other client makes to another record is no conflict either.
    theyChange(next);
    ASSERT_TRUE(session->SetValue("NAME", "mine"));
    EXPECT_TRUE(session->Store());
    EXPECT_EQ(stored(n, "NAME").toString(), "mine");
    EXPECT_EQ(stored(next, "NAME").toString(), "theirs");
}

// The edit dialog asks through the prompter and obeys.
struct EditDialogConflict : EditConflictOnServer {
    std::unique_ptr<QtRecordEditor> qtEditor;
    // Set by each test; runs inside the dialog once it is shown.
    std::function<void(TfrmEditData&)> script;

    void SetUp() override {
        EditConflictOnServer::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        qtEditor = std::make_unique<QtRecordEditor>(prompter);
        // The data module's EditRecord reaches this hook. It queues the script before EditRecords
        // opens the dialog, so the zero-delay timer fires once the event loop turns inside
        // EditRecords.
        editor.onEdit = [this](TMainDataModule& m, const EditRecordsRequest& r) {
            QTimer::singleShot(0, qApp, [this] {
                TfrmEditData& dlg = *qtEditor->Dialog();
                if (script) script(dlg);
                // Rejects a dialog the script left open, so a failing script cannot leave
                // EditRecords waiting.
                if (dlg.isVisible()) dlg.reject();
            });
            return qtEditor->EditRecords(m, r);
        };
    }
};

TEST_P(EditDialogConflict, OkAsksReloadOverwriteOrCancelAndObeys) {
    const struct {
        Choice answer;
        bool closed;
        const char* shownAfter;
        // shownAfter is the title still on screen after the first answer, null when the dialog
        // closed; stored is NAME right after that answer.
        const char* stored;
    } cases[] = {
        {kReload, false, "theirs", "theirs"},
        {kOverwrite, true, nullptr, "Alien mine"},
        {kCancel, false, "Alien mine", "theirs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kChoices[c.answer].toStdString());
        const QString n = add("Alien");
        // Cleared per case so the size checks count only this case's questions.
        prompter.choices.clear();
        // Cancel goes back to the edit; the next OK asks again.
        prompter.choiceAnswers = {c.answer, kOverwrite};
        bool asked = false;
        script = [&](TfrmEditData& dlg) {
            EXPECT_EQ(dlg.TitleEdit->text(), "Alien");
            QTest::keyClicks(dlg.TitleEdit, " mine");
            // Their change lands after the dialog loaded the row and before OK.
            theyChange(n);
            dlg.OkBtn->click();
            ASSERT_EQ(prompter.choices.size(), 1);
            asked = true;
            EXPECT_EQ(prompter.choices[0].caption, "Record changed");
            EXPECT_EQ(prompter.choices[0].choices, kChoices);
            EXPECT_TRUE(prompter.choices[0].text.startsWith(
                "The record \"Alien\" was changed by someone else since you opened it."));
            EXPECT_EQ(dlg.isVisible(), !c.closed);
            if (c.shownAfter) {
                EXPECT_EQ(dlg.TitleEdit->text(), c.shownAfter);
            }
            EXPECT_EQ(stored(n, "NAME").toString(), c.stored);
            // Overwrite closes the dialog; the other answers leave it open for a second OK.
            if (c.closed) return;
            dlg.OkBtn->click();
            EXPECT_FALSE(dlg.isVisible());
            // After Reload the second OK stores without asking; after Cancel it asks again and
            // gets kOverwrite.
            EXPECT_EQ(prompter.choices.size(), c.answer == kCancel ? 2 : 1);
        };
        EXPECT_TRUE(dm().EditRecord(n));
        EXPECT_TRUE(asked);
        // What was on display at last is stored.
        EXPECT_EQ(stored(n, "NAME").toString(), c.shownAfter ? c.shownAfter : c.stored);
        EXPECT_EQ(stored(n, "RATING").toInt(), 4);
        EXPECT_TRUE(prompter.messages.isEmpty());
    }
}

TEST_P(EditDialogConflict, ARecordDeletedMeanwhileIsToldAndTheDialogCloses) {
    const QString n = add("Alien");
    script = [&](TfrmEditData& dlg) {
        QTest::keyClicks(dlg.TitleEdit, " mine");
        other.Execute("DELETE FROM MAIN_TABLE WHERE N = ?", {n.toLongLong()});
        // OK on a deleted row shows a message, not a choice, and closes the dialog.
        dlg.OkBtn->click();
        EXPECT_FALSE(dlg.isVisible());
    };
    EXPECT_TRUE(dm().EditRecord(n));  // closed as by Cancel: nothing left to fail
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].caption, "Record deleted");
    EXPECT_TRUE(prompter.messages[0].text.startsWith(
        "The record \"Alien\" was deleted by someone else since you opened it."));
    EXPECT_TRUE(prompter.choices.isEmpty());
    // Nothing was written back: the deleted row stays gone.
    EXPECT_EQ(other.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 0);
}

// The conflict suites run on the server engine only; EditAlone runs on the file engine too.
INSTANTIATE_TEST_SUITE_P(Engines, EditConflictOnServer, ::testing::Values(Engine::Server),
                         test::EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, EditAlone, ::testing::Values(Engine::File, Engine::Server),
                         test::EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, EditDialogConflict, ::testing::Values(Engine::Server),
                         test::EngineName);

}  // namespace
