/*
 * Drives the record edit dialog from start to finish. Each test stores a script, starts an edit or
 * add through the data module, and then reads the committed columns back from the catalogue. The
 * fixture's edit hook posts the script on a zero-delay timer before it calls the Qt editor's
 * EditRecords. The timer fires only once the dialog's own event loop runs, so checks inside the
 * script see the open dialog, while checks after the call see what was stored. The prompter
 * records every message and hands out prepared answers, so errors and questions are checked
 * without real popups.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "records/RecordsFixture.h"
#include "records/ui/EditDataUnit.h"
#include "records/ui/QtRecordEditor.h"

using namespace pellmora;

namespace {

// A real media file, which tests copy into their own folder before assigning or importing it.
const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";

// The data module's record operations open the real dialog; a script acts in it.
struct EditData : test::RecordsFixture {
    // Owns the dialog for the whole test and is built on the fixture's prompter, so its messages
    // land in prompter.messages.
    std::unique_ptr<QtRecordEditor> qtEditor;
    // Runs inside the open dialog. When it is empty, the dialog is simply rejected.
    std::function<void(TfrmEditData&)> script;

    void SetUp() override {
        RecordsFixture::SetUp();
        qtEditor = std::make_unique<QtRecordEditor>(prompter);
        // Replaces the fixture editor's hook, so every EditRecord, EditRecords or AddRecord call
        // on the data module reaches the real dialog.
        editor.onEdit = [this](TMainDataModule& m, const EditRecordsRequest& r) {
            // Posted before EditRecords blocks in the dialog's loop. Dialog() is dereferenced
            // unchecked, so it must exist by the time this fires.
            QTimer::singleShot(0, qApp, [this] {
                TfrmEditData& dlg = *qtEditor->Dialog();
                if (script) script(dlg);
                // A script that ends without a button, or that an ASSERT cut short, still closes
                // the dialog, so EditRecords returns and the test goes on.
                if (dlg.isVisible()) dlg.reject();
            });
            return qtEditor->EditRecords(m, r);
        };
    }
    // Opens one record; the script ends with a button.
    void editOne(const QString& number, std::function<void(TfrmEditData&)> s) {
        script = std::move(s);
        // Single-record mode. The ASSERT fails the test if the data module reports that the edit
        // did not run.
        ASSERT_TRUE(dm().EditRecord(number));
    }
};

// Checks that typing in First and then moving to Second stores First. Cancel then throws away only
// Second's typed text, so Second keeps its name and its LU_DATE stays null.
TEST_F(EditData, LeavingARecordStoresItAndCancelDropsOnlyTheRecordOnDisplay) {
    const QString a = add("First"), b = add("Second"), c = add("Third");
    script = [&](TfrmEditData& dlg) {
        EXPECT_TRUE(dlg.RecordsPanel->isVisibleTo(&dlg));
        // 567 is the list-mode width; single mode uses 390 (see SingleModeHidesTheRecordList).
        EXPECT_EQ(dlg.width(), 567);
        EXPECT_EQ(dlg.RecordList->topLevelItemCount(), 3);
        EXPECT_EQ(dlg.RecordList->currentItem()->text(0), "First");
        EXPECT_EQ(dlg.TitleEdit->text(), "First");
        QTest::keyClicks(dlg.TitleEdit, " film");
        dlg.RecordList->setCurrentItem(dlg.RecordList->topLevelItem(1));
        EXPECT_EQ(dlg.TitleEdit->text(), "Second");
        QTest::keyClicks(dlg.TitleEdit, " changed");
        dlg.CancelBtn->click();
    };
    // Record numbers are joined with "\r\n", including a trailing one, to form the multi-record
    // request.
    ASSERT_TRUE(dm().EditRecords(a + "\r\n" + b + "\r\n" + c + "\r\n"));
    EXPECT_EQ(col(a, "NAME").toString(), "First film");
    EXPECT_EQ(col(b, "NAME").toString(), "Second");
    // A null LU_DATE shows that no write reached Second at all.
    EXPECT_EQ(col(b, "LU_DATE"), QVariant());
    // Stepping through without a change stores nothing.
    script = [&](TfrmEditData& dlg) {
        dlg.RecordList->setCurrentItem(dlg.RecordList->topLevelItem(2));
        dlg.OkBtn->click();
    };
    ASSERT_TRUE(dm().EditRecords(a + "\r\n" + c + "\r\n"));
    EXPECT_EQ(col(c, "LU_DATE"), QVariant());
}

// Another program reading the catalogue keeps our commit from going through.
struct Reader {
    TDbConnection c;
    explicit Reader(const QString& path) {
        c.SetConnectionString("Data Source=" + path);
        c.Open();
        c.Execute("BEGIN");
        c.ScalarValue("SELECT count(*) FROM MAIN_TABLE");
    }
    void end() { c.Execute("COMMIT"); }
};

TEST_F(EditData, ASaveTheCatalogueRefusesIsToldAndKeepsWhatWasTyped) {
    // The connection is closed and reopened around BusyTimeoutMs, so a refused save fails after
    // about 100 ms instead of waiting.
    const QString path = conn().FileName();
    conn().Close();
    conn().BusyTimeoutMs = 100;
    conn().Open();
    const QString a = add("A"), b = add("B");
    // Column 1 of the record list holds the record number, so results are compared with the
    // numbers that add() returned.
    const auto current = [](TfrmEditData& dlg) { return dlg.RecordList->currentItem()->text(1); };
    script = [&](TfrmEditData& dlg) {
        QTest::keyClicks(dlg.TitleEdit, " typed");
        auto reader = std::make_unique<Reader>(path);
        // Moving on: the record left cannot be stored, so it stays on display.
        dlg.RecordList->setCurrentItem(dlg.RecordList->topLevelItem(1));
        // Exactly one error is shown for the refused save, and the selection snaps back to A with
        // its typed text intact.
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Error);
        EXPECT_EQ(current(dlg), a);
        EXPECT_EQ(dlg.TitleEdit->text(), "A typed");
        reader->end();
        // With the reader gone, the same move now stores A and shows B.
        dlg.RecordList->setCurrentItem(dlg.RecordList->topLevelItem(1));
        EXPECT_EQ(dlg.TitleEdit->text(), "B");
        QTest::keyClicks(dlg.TitleEdit, " typed");
        // "OK": the dialog stays open with the text.
        reader = std::make_unique<Reader>(path);
        // A refused OK leaves the dialog open, adds a second message and keeps "B typed" in the
        // edit.
        dlg.OkBtn->click();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(prompter.messages.size(), 2);
        EXPECT_EQ(dlg.TitleEdit->text(), "B typed");
        reader->end();
        dlg.OkBtn->click();
        EXPECT_FALSE(dlg.isVisible());
    };
    ASSERT_TRUE(dm().EditRecords(a + "\r\n" + b + "\r\n"));
    EXPECT_EQ(col(a, "NAME").toString(), "A typed");
    EXPECT_EQ(col(b, "NAME").toString(), "B typed");
    // Retried saves update the existing rows and create no new ones.
    EXPECT_EQ(count(), 2);
}

TEST_F(EditData, ARecordThatCannotBeFoundNeverTakesTheScreen) {
    const QString a = add("A"), gone = add("Gone");
    script = [&](TfrmEditData& dlg) {
        // The record is deleted behind the open dialog, so selecting it must fail to load.
        conn().Execute("DELETE FROM MAIN_TABLE WHERE N = ?", {gone});
        dlg.RecordList->setCurrentItem(dlg.RecordList->topLevelItem(1));
        // The list and the controls still show the record being edited.
        EXPECT_EQ(dlg.RecordList->currentItem()->text(1), a);
        EXPECT_EQ(dlg.TitleEdit->text(), "A");
        EXPECT_EQ(dlg.IdValue->text(), a);
        // One error is reported, and the controls stay bound to A, so the later "!" edit still
        // lands on A.
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Error);
        QTest::keyClicks(dlg.TitleEdit, "!");
        dlg.OkBtn->click();
    };
    ASSERT_TRUE(dm().EditRecords(a + "\r\n" + gone + "\r\n"));
    EXPECT_EQ(col(a, "NAME").toString(), "A!");
    // Only A remains; the failed load did not recreate the deleted row.
    EXPECT_EQ(count(), 1);
}

// Editing a single record hides the list panel and narrows the dialog from 567 to 390.
TEST_F(EditData, SingleModeHidesTheRecordList) {
    const QString a = add("A");
    editOne(a, [](TfrmEditData& dlg) {
        EXPECT_FALSE(dlg.RecordsPanel->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.width(), 390);
        EXPECT_EQ(dlg.windowTitle(), "Data editor...");
        dlg.OkBtn->click();
    });
}

// Every bound control is found by an object name equal to its column name, is filled, and is read
// back from the catalogue after OK.
TEST_F(EditData, EveryBoundControlEditsItsColumn) {
    // GENRE_ID starts at 0 so that setting the highest genre id shows a change.
    const QString a = add("A", {{"GENRE_ID", 0}});
    const int genre = conn().ScalarValue("SELECT max(N_GENRE) FROM GENRE_TABLE").toInt();
    const int cdType = conn().ScalarValue("SELECT max(N_CD_TYPE) FROM CD_TYPE_TABLE").toInt();
    const struct {
        const char* column;
        const char* typed;
        const char* stored;
    } lines[] = {{"ORIGINAL_NAME", "Original", "Original"},
                 {"HDD_FULLNAME", "/films/a.avi", "/films/a.avi"},
                 {"CD_FILENAME", "/cdrom/a.avi", "/cdrom/a.avi"},
                 {"LOCALNET_URL", "//srv/a.avi", "//srv/a.avi"},
                 {"FTP_URL", "ftp://h/a.avi", "ftp://h/a.avi"},
                 {"DIRECTOR", "Dir", "Dir"},
                 {"PRODUCER", "Prod", "Prod"},
                 {"MEDIA_ID", "T-01", "T-01"},
                 {"CAMERAMAN", "Cam", "Cam"},
                 {"CREATOR", "Cre", "Cre"}};
    const char* memos[] = {"ALTNAMES", "DESCRIPTION", "NOTES",  "KEYWORDS",
                           "TAGS",     "ACTORS",      "AUTHORS"};
    const char* checks[] = {"PHANTOM", "ISON_HDD", "ISON_CD", "ISON_LOCALNET", "ISON_FTP"};
    editOne(a, [&](TfrmEditData& dlg) {
        for (const auto& l : lines) {
            auto* edit = dlg.findChild<QLineEdit*>(l.column);
            ASSERT_TRUE(edit) << l.column;
            QTest::keyClicks(edit, l.typed);
        }
        for (const char* m : memos) {
            auto* memo = dlg.findChild<QPlainTextEdit*>(m);
            ASSERT_TRUE(memo) << m;
            // The memo gets "\n" between lines, and the stored value is expected with "\r\n" (see
            // the check after the dialog).
            memo->setPlainText(QString(m) + "\nline 2");
        }
        // Each checkbox starts unchecked, so one click gives the 1 checked below.
        for (const char* c : checks) dlg.findChild<QCheckBox*>(c)->click();
        for (const char* t : {"CATEGORY", "COUNTRY", "COPYRIGHT"})
            QTest::keyClicks(dlg.findChild<QComboBox*>(t)->lineEdit(), QString(t).toLower());
        dlg.GenreCombo->setCurrentIndex(dlg.GenreCombo->findData(genre));
        // setCurrentIndex does not emit activated, which Qt sends only on a user choice, so the
        // test emits it to reach the dialog's handler.
        Q_EMIT dlg.GenreCombo->activated(dlg.GenreCombo->currentIndex());
        dlg.CdTypeCombo->setCurrentIndex(dlg.CdTypeCombo->findData(cdType));
        Q_EMIT dlg.CdTypeCombo->activated(dlg.CdTypeCombo->currentIndex());
        // Expected back as the text "2001-02-03 04:05:06". MOVIE_CREATE_DATE is never touched and
        // must stay null.
        dlg.CastDatePicker->setDateTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
        dlg.OkBtn->click();
    });
    for (const auto& l : lines) EXPECT_EQ(col(a, l.column).toString(), l.stored) << l.column;
    for (const char* m : memos) EXPECT_EQ(col(a, m).toString(), QString(m) + "\r\nline 2");
    for (const char* c : checks) EXPECT_EQ(col(a, c).toInt(), 1) << c;
    EXPECT_EQ(col(a, "CATEGORY").toString(), "category");
    EXPECT_EQ(col(a, "COUNTRY").toString(), "country");
    EXPECT_EQ(col(a, "COPYRIGHT").toString(), "copyright");
    EXPECT_EQ(col(a, "GENRE_ID").toInt(), genre);
    EXPECT_EQ(col(a, "CD_TYPE").toInt(), cdType);
    EXPECT_EQ(col(a, "MOVIE_CAST_DATE").toString(), "2001-02-03 04:05:06");
    EXPECT_EQ(col(a, "MOVIE_CREATE_DATE"), QVariant());
    EXPECT_FALSE(col(a, "LU_DATE").toString().isEmpty());
}

// There are ten pages. Prev is disabled on page 0 and Next on page 9. The page list and the
// stacked pages follow each other whichever one is changed.
TEST_F(EditData, PagesStepWithNextAndPrevAndThePageListFollows) {
    const QString a = add("A");
    editOne(a, [](TfrmEditData& dlg) {
        EXPECT_EQ(dlg.Page(), 0);
        EXPECT_FALSE(dlg.PrevBtn->isEnabled());
        EXPECT_TRUE(dlg.NextBtn->isEnabled());
        QStringList names;
        for (int i = 0; i < dlg.PageList->count(); ++i) names << dlg.PageList->item(i)->text();
        EXPECT_EQ(names, QStringList({"General Info", "Description", "Tags", "HDD Info", "CD Info",
                                      "LAN Info", "FTP Info", "View Info", "Movie", "Archive"}));
        for (int i = 1; i < 10; ++i) {
            dlg.NextBtn->click();
            EXPECT_EQ(dlg.PageList->currentRow(), i);
        }
        EXPECT_FALSE(dlg.NextBtn->isEnabled());
        EXPECT_TRUE(dlg.PrevBtn->isEnabled());
        dlg.PrevBtn->click();
        EXPECT_EQ(dlg.Pages->currentIndex(), 8);
        dlg.PageList->setCurrentRow(3);
        EXPECT_EQ(dlg.Pages->currentIndex(), 3);
        dlg.OkBtn->click();
    });
    // Every showing starts on the first page.
    editOne(a, [](TfrmEditData& dlg) {
        EXPECT_EQ(dlg.Page(), 0);
        dlg.CancelBtn->click();
    });
}

TEST_F(EditData, YearListStoresNoneAsZeroAndRestoresATextThatIsNoYear) {
    const QString a = add("A", {{"YEAR", 1999}});
    editOne(a, [](TfrmEditData& dlg) {
        EXPECT_EQ(dlg.YearCombo->itemText(0), "<none>");
        EXPECT_EQ(dlg.YearCombo->itemText(1), QString::number(QDate::currentDate().year()));
        EXPECT_EQ(dlg.YearCombo->itemText(dlg.YearCombo->count() - 1), "1950");
        EXPECT_EQ(dlg.YearCombo->currentText(), "1999");
        Q_EMIT dlg.YearCombo->textActivated("<none>");
        dlg.OkBtn->click();
    });
    EXPECT_EQ(col(a, "YEAR").toInt(), 0);
    editOne(a, [](TfrmEditData& dlg) {
        EXPECT_EQ(dlg.YearCombo->currentText(), "0");
        dlg.YearCombo->setEditText("not a year");
        // Text that is not a year is undone when editing finishes, returning to the last valid
        // value, which here is "0".
        Q_EMIT dlg.YearCombo->lineEdit()->editingFinished();
        EXPECT_EQ(dlg.YearCombo->currentText(), "0");
        dlg.YearCombo->setEditText("1987");
        Q_EMIT dlg.YearCombo->lineEdit()->editingFinished();
        dlg.OkBtn->click();
    });
    EXPECT_EQ(col(a, "YEAR").toInt(), 1987);
}

TEST_F(EditData, CountryAndCopyrightListsOfferTheValuesInUse) {
    add("B", {{"COUNTRY", "France"}, {"COPYRIGHT", "Studio Z"}});
    add("C", {{"COUNTRY", "Chile"}, {"COPYRIGHT", ""}});
    const QString a = add("A", {{"COUNTRY", "France"}});
    editOne(a, [](TfrmEditData& dlg) {
        const auto items = [](QComboBox* c) {
            QStringList out;
            for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
            return out;
        };
        dlg.SetPage(8);
        EXPECT_EQ(items(dlg.CountryCombo), QStringList({"", "Chile", "France"}));
        EXPECT_EQ(dlg.CountryCombo->currentText(), "France");
        dlg.SetPage(9);
        EXPECT_EQ(items(dlg.CopyrightCombo), QStringList({"", "Studio Z"}));
        dlg.OkBtn->click();
    });
    EXPECT_EQ(col(a, "COUNTRY").toString(), "France");
}

TEST_F(EditData, HeaderCrcRatingAndInfoGridShowTheRecord) {
    const QString a = add("A", {{"ADAPTIVE_CRC", -1},
                                {"RATING", 2},
                                {"CREATE_DATE", "2020-05-06 07:08:09"},
                                {"INFO", "General=\r\nFormat=AVI\r\nDuration=1 s=x\r\n"}});
    const QString b = add("B", {{"ADAPTIVE_CRC", 43981}});
    editOne(a, [&](TfrmEditData& dlg) {
        // The stored CRC is shown as 8 hex digits of its 32-bit pattern: -1 gives $FFFFFFFF and
        // 43981 gives $0000ABCD.
        EXPECT_EQ(dlg.CrcLabel->text(), "adCRC: $FFFFFFFF");
        EXPECT_EQ(dlg.IdValue->text(), a);
        EXPECT_EQ(dlg.CreateDateValue->text(), "2020-05-06 07:08:09");
        // The six rating buttons act as one exclusive group. Stored rating 2 checks button 2, and
        // clicking button 4 leaves only button 4 checked and stores 4.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(dlg.RatingBtn[i]->isChecked(), i == 2) << i;
        dlg.RatingBtn[4]->click();
        for (int i = 0; i < 6; ++i) EXPECT_EQ(dlg.RatingBtn[i]->isChecked(), i == 4) << i;
        EXPECT_EQ(RatingImageList().size(), 12);
        dlg.SetPage(7);
        // INFO is split into lines and each line at its first "=". "Duration=1 s=x" gives the
        // value "1 s=x", "General=" gives an empty value, and the trailing "\r\n" adds no row, so
        // there are 3 rows.
        ASSERT_EQ(dlg.InfoGrid->rowCount(), 3);
        EXPECT_EQ(dlg.InfoGrid->horizontalHeaderItem(0)->text(), "Param");
        EXPECT_EQ(dlg.InfoGrid->item(1, 0)->text(), "Format");
        EXPECT_EQ(dlg.InfoGrid->item(2, 1)->text(), "1 s=x");
        dlg.OkBtn->click();
    });
    EXPECT_EQ(col(a, "RATING").toInt(), 4);
    editOne(b, [](TfrmEditData& dlg) {
        EXPECT_EQ(dlg.CrcLabel->text(), "adCRC: $0000ABCD");
        dlg.OkBtn->click();
    });
}

// A blank record is filled with the default title. Cancel stores nothing, and only OK inserts the
// row with the typed text.
TEST_F(EditData, ANewBlankRecordIsStoredOnlyOnOk) {
    script = [](TfrmEditData& dlg) {
        EXPECT_EQ(dlg.TitleEdit->text(), "untitled movie");
        EXPECT_EQ(dlg.IdValue->text(), "");
        dlg.CancelBtn->click();
    };
    EXPECT_TRUE(dm().AddRecord(QString(), false));
    EXPECT_EQ(count(), 0);
    script = [](TfrmEditData& dlg) {
        QTest::keyClicks(dlg.TitleEdit, " 2");
        dlg.OkBtn->click();
    };
    EXPECT_TRUE(dm().AddRecord(QString(), false));
    EXPECT_EQ(conn().ScalarValue("SELECT NAME FROM MAIN_TABLE"), "untitled movie 2");
}

TEST_F(EditData, TheDialogHoldsNoLockWhileTheUserTypes) {
    const QString a = add("A"), b = add("B");
    editOne(a, [&](TfrmEditData& dlg) {
        QTest::keyClicks(dlg.TitleEdit, "!");
        TDbConnection other;
        other.SetConnectionString("Data Source=" + conn().FileName());
        other.Open();
        // A second connection writes to another row while unsaved text sits in the dialog, which
        // would throw if the dialog held a write lock.
        EXPECT_NO_THROW(other.Execute("UPDATE MAIN_TABLE SET NAME = 'elsewhere' WHERE N = ?", {b}));
        other.Close();
        dlg.OkBtn->click();
    });
    EXPECT_EQ(col(a, "NAME").toString(), "A!");
    EXPECT_EQ(col(b, "NAME").toString(), "elsewhere");
}

TEST_F(EditData, AssignFileReplacesTheFileAfterAQuestion) {
    const QString clip = files.filePath("New_Clip.avi");
    ASSERT_TRUE(QFile::copy(kClip, clip));
    const QString a = add("A");
    // A fixed start folder for the file question.
    qtEditor->LastImportFolder = [] { return QString("/start"); };
    // Answers are used in order. First comes the folder, which is refused with a message. Then the
    // clip is met by No to the overwrite question, and then by Yes.
    prompter.fileAnswers = {files.path(), clip, clip};
    prompter.answers = {Answer::Ok, Answer::No, Answer::Yes};
    editOne(a, [&](TfrmEditData& dlg) {
        dlg.AssignFileClick();  // a folder
        EXPECT_EQ(prompter.messages.last().text, "Use \"Import folder content\" command instead.");
        dlg.AssignFileClick();  // No
        EXPECT_EQ(prompter.messages.last().text, "The database data may be overwritten, proceed?");
        EXPECT_EQ(prompter.messages.last().caption, "Confirm...");
        // After No nothing was written.
        EXPECT_EQ(col(a, "HDD_FULLNAME"), QVariant());
        dlg.AssignFileClick();  // Yes
        EXPECT_EQ(dlg.HddFullNameEdit->text(), clip);
        dlg.CancelBtn->click();
    });
    // Posted at once, whatever the dialog's end.
    EXPECT_EQ(col(a, "HDD_FULLNAME").toString(), clip);
    EXPECT_EQ(col(a, "ISON_HDD").toInt(), 1);
    EXPECT_EQ(prompter.messages.size(), 3);
}

}  // namespace
