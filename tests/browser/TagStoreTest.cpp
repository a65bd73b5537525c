/*
 * Checks the tag functions against a new catalogue, once for each engine the suite is instantiated
 * with. The fixture writes records and reads MAIN_TABLE's TAGS text and the TAGS_TABLE row count
 * through plain SQL, so each check sees what is stored. A record's tags are one text with each
 * name ended by CRLF. The tests pin down the case rules: exact when saving and filtering,
 * case-blind when attaching and removing. They also cover line-break handling, bad record numbers,
 * and that LU_DATE is set only when a record's tags change.
 */
#include <gtest/gtest.h>

#include "browser/RecordQuery.h"
#include "browser/TagStore.h"
#include "support/EngineFixture.h"

using namespace pellmora;
using pellmora::test::Engine;
using pellmora::test::EngineFixture;

namespace {

// On a catalogue file and on a catalogue server.
struct TagStore : EngineFixture {
    // The engine check runs after the base SetUp and before the catalogue is opened; a failed
    // ASSERT here keeps the test body from running.
    void SetUp() override {
        EngineFixture::SetUp();
        PELLMORA_SKIP_WITHOUT_ENGINE();
        ASSERT_TRUE(openCatalogue());
    }
    // The name and tags are bound as parameters, so tags may be a string or an empty QVariant; the
    // highest N afterwards is taken as the new record's number, returned as text.
    QString add(const QString& name, const QVariant& tags = QVariant()) {
        conn().Execute("INSERT INTO MAIN_TABLE (NAME, TAGS) VALUES (?, ?)", {name, tags});
        return conn().ScalarValue("SELECT max(N) FROM MAIN_TABLE").toString();
    }
    // A NULL TAGS comes back as an empty QString, so records added without tags compare equal to
    // "".
    QString tagsOf(const QString& n) {
        return conn().ScalarValue("SELECT TAGS FROM MAIN_TABLE WHERE N = ?", {n}).toString();
    }
    // Counts tag definitions straight from the table, independent of LoadTagList.
    qint64 tagRows() { return conn().ScalarValue("SELECT count(*) FROM TAGS_TABLE").toLongLong(); }
};

TEST_P(TagStore, SaveLoadReplaceAndDelete) {
    EXPECT_TRUE(LoadTagList(dm()).isEmpty());
    EXPECT_TRUE(SaveTag(dm(), "Drama", "Sad\r\nfilms", 3));
    EXPECT_TRUE(SaveTag(dm(), "Action", "", 0));
    QList<TTagItem> tags = LoadTagList(dm());
    ASSERT_EQ(tags.size(), 2);  // table order, not sorted
    EXPECT_EQ(tags[0].Name, "Drama");
    EXPECT_EQ(tags[0].Description, "Sad\r\nfilms");
    EXPECT_EQ(tags[0].ImageIndex, 3);
    EXPECT_EQ(tags[1].Name, "Action");

    // The same name replaces description and picture; no second row.
    EXPECT_TRUE(SaveTag(dm(), "Drama", "Tears", 5));
    // Still two rows: saving an existing name updates that row in place.
    EXPECT_EQ(tagRows(), 2);
    tags = LoadTagList(dm());
    EXPECT_EQ(tags[0].Description, "Tears");
    EXPECT_EQ(tags[0].ImageIndex, 5);
    // Names are matched exactly when saving.
    EXPECT_TRUE(SaveTag(dm(), "drama", "", 1));
    // "drama" differs from "Drama" only in case, yet it makes a third row.
    EXPECT_EQ(tagRows(), 3);
    EXPECT_EQ(LoadTagList(dm()).size(), 3);
    // The tag calls leave the TagsTable dataset closed after they run.
    EXPECT_FALSE(dm().TagsTable.Active());

    // Deleting leaves the name in the records.
    const QString n = add("Film", "Drama\r\n");
    // The first delete reports a removed row; the second finds none and answers false.
    EXPECT_TRUE(DeleteTag(dm(), "Drama"));
    EXPECT_FALSE(DeleteTag(dm(), "Drama"));
    EXPECT_EQ(tagRows(), 2);
    // The record's own TAGS text is untouched by DeleteTag.
    EXPECT_EQ(tagsOf(n), "Drama\r\n");
}

// One name carries quotes, a semicolon and SQL text, the other is 10000 characters long; each must
// be saved, attached with CRLF appended and then found by the tag filter.
TEST_P(TagStore, NamesWithQuotesAndLongNamesAreStoredAsWritten) {
    const QString quoted = "It's \"cult\"; DROP TABLE TAGS_TABLE; --";
    const QString longName(10000, QChar('x'));
    for (const QString& name : {quoted, longName}) {
        EXPECT_TRUE(SaveTag(dm(), name, "d", 1));
        const QString n = add("Film");
        AttachTag(dm(), n, name);
        EXPECT_EQ(tagsOf(n), name + "\r\n");
        TFilterState state;
        state.CatList = {""};
        TSearchInfo search;
        // On the second pass the first film carries only the quoted name, so the filter for the
        // long name returns just the second film.
        const TQueryResult r = RunRecordQuery(dm(), state, search, {name}, false);
        ASSERT_EQ(r.Rows.size(), 1);
        EXPECT_EQ(r.Rows[0].Info.Number(), n);
    }
    EXPECT_EQ(LoadTagList(dm()).size(), 2);
}

TEST_P(TagStore, AttachAndRemoveCompareWithoutCase) {
    struct Case {
        const char* what;
        QVariant before;
        bool attach;
        const char* name;
        QString after;
    };
    const QList<Case> cases = {
        {"attach to empty", QVariant(), true, "Action", "Action\r\n"},
        {"attach appends", "Drama\r\n", true, "Action", "Drama\r\nAction\r\n"},
        {"attach present in other case", "action\r\n", true, "Action", "action\r\n"},
        {"attach to LF-only text", "Drama\nComedy\n", true, "Action",
         "Drama\r\nComedy\r\nAction\r\n"},
        {"remove first match only", "Action\r\nDrama\r\naction\r\n", false, "ACTION",
         "Drama\r\naction\r\n"},
        {"remove absent changes nothing", "Drama\r\n", false, "Action", "Drama\r\n"},
        {"remove only tag empties", "Action\r\n", false, "Action", ""},
    };
    // Each case gets its own new record, so no case sees the result of another.
    for (const Case& c : cases) {
        const QString n = add("Film", c.before);
        if (c.attach)
            AttachTag(dm(), n, c.name);
        else
            RemoveTag(dm(), n, c.name);
        EXPECT_EQ(tagsOf(n), c.after) << c.what;
        // For "attach present in other case", after equals before, so LU_DATE must stay NULL; for
        // "attach to empty", "" becomes "Action\r\n" and LU_DATE must be set.
        const bool changed = c.after != c.before.toString();
        EXPECT_EQ(conn().ScalarValue("SELECT LU_DATE FROM MAIN_TABLE WHERE N = ?", {n}).isNull(),
                  !changed)
            << c.what;
    }
}

// A record keeps its tags one per line: such a name would be attached as two tags.
TEST_P(TagStore, NamesWithLineBreaksAreNeitherSavedNorAttached) {
    // Record a already holds Drama and b holds nothing, so any change to either would show.
    const QString a = add("A", "Drama\r\n"), b = add("B");
    // Names with a bare LF, a bare CR, a CRLF and a trailing LF are each refused by SaveTag,
    // AttachTag and AttachTagToRecords.
    for (const char* name : {"a\nb", "x\ry", "p\r\nq", "Drama\n"}) {
        EXPECT_FALSE(SaveTag(dm(), name, "d", 1)) << name;
        AttachTag(dm(), a, name);
        AttachTagToRecords(dm(), {a, b}, name);
    }
    EXPECT_EQ(tagRows(), 0);
    EXPECT_EQ(tagsOf(a), "Drama\r\n");
    EXPECT_EQ(tagsOf(b), "");
    // No record got a last-update date, so none was rewritten.
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE LU_DATE IS NOT NULL"), 0);
}

TEST_P(TagStore, NoRowOrUnknownRecordChangesNothing) {
    const QString n = add("Film", "Drama\r\n");
    // An empty number and an unknown one are ignored without creating a record; the count stays at
    // 1.
    AttachTag(dm(), QString(), "Action");
    AttachTag(dm(), "999999", "Action");
    RemoveTag(dm(), "999999", "Drama");
    EXPECT_EQ(tagsOf(n), "Drama\r\n");
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 1);
}

TEST_P(TagStore, ReadRecordTagsGivesLines) {
    const QString a = add("A", "Drama\r\nAction\r\n");
    const QString b = add("B", "Old\nStyle\n");
    // Prefilled, so the check shows that ReadRecordTags replaces the list rather than appending to
    // it.
    QStringList lines{"stale"};
    EXPECT_TRUE(ReadRecordTags(dm(), a, lines));
    EXPECT_EQ(lines, QStringList({"Drama", "Action"}));
    // LF-only text is split into lines the same way as CRLF text.
    EXPECT_TRUE(ReadRecordTags(dm(), b, lines));
    EXPECT_EQ(lines, QStringList({"Old", "Style"}));
    EXPECT_FALSE(ReadRecordTags(dm(), "424242", lines));
}

TEST_P(TagStore, ManyRecordsAtOnce) {
    QStringList numbers;
    // Odd i get "Tag\r\n" and even i get nothing: 25 records of each.
    for (int i = 0; i < 50; ++i) numbers << add(QString("F%1").arg(i), i % 2 ? "Tag\r\n" : "");
    // The three extra numbers match no record and are skipped. The 25 odd records already hold
    // "Tag" case-blind and stay unchanged. The 25 even ones get "tag\r\n", so exactly 25 dates are
    // set.
    AttachTagToRecords(dm(), numbers + QStringList{"", "999999", "x"}, "tag");
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE LU_DATE IS NOT NULL"), 25);
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE TAGS = ?", {"Tag\r\n"}),
              25);
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE TAGS = ?", {"tag\r\n"}),
              25);
    // Removing "TAG" matches both spellings, so all 50 end with empty TAGS.
    RemoveTagFromRecords(dm(), numbers, "TAG");
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE TAGS = ''"), 50);
}

TEST_P(TagStore, FilterComparesNamesExactly) {
    const QString a = add("A", "Drama\r\n");
    add("B", "drama\r\n");
    const QString c = add("C", "Old\nDrama\n");
    TFilterState state;
    state.CatList = {""};
    TSearchInfo search;
    const TQueryResult r = RunRecordQuery(dm(), state, search, {"Drama"}, false);
    QStringList shown;
    for (const TListRow& row : r.Rows) shown << row.Info.Number();
    // B's "drama" is left out because the filter compares exactly; C's LF-only text still matches.
    // Rows come in this order.
    EXPECT_EQ(shown, QStringList({a, c}));
}

// Every TEST_P above runs once on a catalogue file and once on a server, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, TagStore, ::testing::Values(Engine::File, Engine::Server),
                         test::EngineName);

}  // namespace
