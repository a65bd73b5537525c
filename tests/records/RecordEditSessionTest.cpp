// The record edit dialog's session over a real catalogue, without widgets.
#include <gtest/gtest.h>

#include "records/RecordEditSession.h"
#include "records/RecordsFixture.h"

using namespace pellmora;

namespace {

// The session is built over the fixture's data module before the catalogue tables are reopened,
// and the reopen must succeed before any case runs.
struct EditSession : test::RecordsFixture {
    std::unique_ptr<TRecordEditSession> session;
    void SetUp() override {
        RecordsFixture::SetUp();
        session = std::make_unique<TRecordEditSession>(dm());
        ASSERT_TRUE(dm().ReopenCatalogueTables());
    }
    // The cases read MainTable's dataset state to tell whether the row is still in Edit or back in
    // Browse.
    DataSetState state() { return dm().MainTable.State(); }
};

// Each line splits at its first '=' only, so "1 s=x" stays whole as the value. A line without '='
// becomes a name with an empty value, a blank line yields no row, and empty text yields an empty
// list.
TEST(EditSessionTexts, InfoRowsSplitAtTheFirstEqualsSign) {
    const struct {
        QString info;
        QList<QPair<QString, QString>> rows;
    } cases[] = {
        {"General=\r\nFormat=AVI\r\nDuration=1 s=x\r\n",
         {{"General", ""}, {"Format", "AVI"}, {"Duration", "1 s=x"}}},
        {"No equals sign\r\n\r\n=value", {{"No equals sign", ""}, {"", "value"}}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TRecordEditSession::InfoRows(c.info), c.rows) << c.info.toStdString();
}

// 43981 is 0xABCD, padded to eight digits. -1 shows as all F's, and a null QVariant gives the same
// text as -1.
TEST(EditSessionTexts, CrcTextIsEightUpperCaseHexDigits) {
    const struct {
        QVariant crc;
        const char* text;
    } cases[] = {{-1, "adCRC: $FFFFFFFF"},
                 {43981, "adCRC: $0000ABCD"},
                 {QVariant(), "adCRC: $FFFFFFFF"},
                 {0, "adCRC: $00000000"}};
    for (const auto& c : cases) EXPECT_EQ(TRecordEditSession::CrcText(c.crc), c.text);
}

// After the refused Settle and Store, the row stays in Edit with the typed name and an error,
// while the database still holds "A". Dropping the trigger refuse_update_<n> lets the same pending
// edit be stored, and b is never touched.
TEST_F(EditSession, ARefusedStoreKeepsTheRowInEditWithWhatWasTyped) {
    const QString a = add("A"), b = add("B");
    ASSERT_TRUE(session->Locate(a));
    ASSERT_TRUE(session->SetValue("NAME", "A typed"));
    refuseChanges(a);

    EXPECT_FALSE(session->Settle());
    EXPECT_FALSE(session->Store());
    EXPECT_FALSE(session->Error().isEmpty());
    EXPECT_EQ(state(), DataSetState::Edit);
    EXPECT_TRUE(session->Modified());
    EXPECT_EQ(session->Value("NAME").toString(), "A typed");
    EXPECT_EQ(session->Value("N").toString(), a);
    EXPECT_EQ(col(a, "NAME").toString(), "A");

    conn().Execute("DROP TRIGGER refuse_update_" + a);
    EXPECT_TRUE(session->Store());
    EXPECT_EQ(state(), DataSetState::Browse);
    EXPECT_EQ(col(a, "NAME").toString(), "A typed");
    EXPECT_EQ(col(b, "NAME").toString(), "B");
}

// Edit without any change: Settle cancels it, and the null LU_DATE shows that nothing was written.
// A typed rating, by contrast, is stored and clears Modified, and locating b afterwards shows b's
// own values.
TEST_F(EditSession, SettleDropsAnUntouchedEditAndStoresATypedOne) {
    const QString a = add("A"), b = add("B");
    ASSERT_TRUE(session->Locate(a));
    dm().MainTable.Edit();  // as a control that was entered but not changed
    EXPECT_TRUE(session->Settle());
    EXPECT_EQ(state(), DataSetState::Browse);
    EXPECT_EQ(col(a, "LU_DATE"), QVariant());

    ASSERT_TRUE(session->SetValue("RATING", 3));
    EXPECT_TRUE(session->Settle());
    EXPECT_FALSE(session->Modified());
    EXPECT_EQ(col(a, "RATING").toInt(), 3);
    ASSERT_TRUE(session->Locate(b));
    EXPECT_EQ(session->Value("NAME").toString(), "B");
}

// The record is deleted behind the session. Locate fails with an error, and a stays on display.
TEST_F(EditSession, AFailedLocateLeavesTheRowOnDisplay) {
    const QString a = add("A"), gone = add("Gone");
    ASSERT_TRUE(session->Locate(a));
    conn().Execute("DELETE FROM MAIN_TABLE WHERE N = ?", {gone});
    EXPECT_FALSE(session->Locate(gone));
    EXPECT_FALSE(session->Error().isEmpty());
    EXPECT_EQ(session->Value("N").toString(), a);
    EXPECT_EQ(session->Value("NAME").toString(), "A");
}

// With a missing file, the typed NOTES edit is stored first, then the assignment is dropped and
// HDD_FULLNAME stays null. The readable clip is stored at once, and the row returns to Browse.
TEST_F(EditSession, AssignFileStoresAtOnceOrDropsTheEditWhenTheFileCannotBeRead) {
    const QString a = add("A");
    const QString clip = files.filePath("clip.avi");
    ASSERT_TRUE(QFile::copy(PELLMORA_TEST_DIR "/ingest/media/clip_av.avi", clip));
    ASSERT_TRUE(session->Locate(a));

    ASSERT_TRUE(session->SetValue("NOTES", "typed first"));
    EXPECT_FALSE(session->AssignFile(files.filePath("missing.avi")));
    EXPECT_EQ(state(), DataSetState::Browse);
    // The edit typed before is stored first, as the dialog always did.
    EXPECT_EQ(col(a, "NOTES").toString(), "typed first");
    EXPECT_EQ(col(a, "HDD_FULLNAME"), QVariant());

    EXPECT_TRUE(session->AssignFile(clip));
    EXPECT_EQ(state(), DataSetState::Browse);
    EXPECT_EQ(col(a, "HDD_FULLNAME").toString(), clip);
}

}  // namespace
