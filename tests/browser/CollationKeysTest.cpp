/*
 * Checks that the collation keys of TCollationKeys, and the title sort of TMainListModel, follow
 * QCollator under several default locales. kTricky mixes texts whose order depends on accents,
 * case, ligatures, digits, punctuation and script. Each parameterised case sets the default
 * QLocale from its parameter in SetUp and restores it in TearDown, so the collators and models
 * made in the test body use that locale. Results are checked pair by pair against case-insensitive
 * collator keys of the case-folded texts, and whole lists against a std::stable_sort with the same
 * comparison, both for fresh lists and for lists refilled over several refreshes.
 */
#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <algorithm>

#include "browser/CollationKeys.h"
#include "browser/MainListModel.h"

using namespace pellmora;

namespace {

// Accents, case, punctuation, digits, ligatures, other scripts, the empty text.
const QStringList kTricky = {
    "",
    " ",
    "a",
    "A",
    QString::fromUtf8("á"),
    QString::fromUtf8("Á"),
    QString::fromUtf8("ä"),
    "Ab",
    "ab",
    "a b",
    "a-b",
    "a_b",
    "a.b",
    "ab.",
    "10",
    "9",
    "2 fast",
    "02",
    QString::fromUtf8("Ç"),
    QString::fromUtf8("ç"),
    QString::fromUtf8("Œuvre"),
    "oe",
    QString::fromUtf8("straße"),
    "STRASSE",
    QString::fromUtf8("ß"),
    QString::fromUtf8("ǅ"),
    QString::fromUtf8("ﬁle"),
    "file",
    QString::fromUtf8("Ω"),
    QString::fromUtf8("ω"),
    QString::fromUtf8("日本"),
    QString::fromUtf8("😀"),
    QString(QChar(0xE000)),
    QString(QChar(0xFFFD)),
    "z",
    "Zz",
    QString::fromUtf8("å"),
    QString::fromUtf8("æ"),
    QString::fromUtf8("ø"),
    "ch",
    "cz",
    "h",
    "'quoted'",
    "\"q\"",
    "(x)",
    "#1",
    "$",
    "a\tb",
    QString::fromUtf8("résumé"),
    "resume",
    "Resume",
    QString::fromUtf8("rèsume"),
    QString::fromUtf8("İstanbul"),
    QString::fromUtf8("ı"),
    "Night River 12",
    "night river 2",
    "The End",
    "the end",
};

// Only the sign of a comparison matters, so results are reduced to -1, 0 or 1; for example,
// sign(-7) is -1.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

class CollationKeysLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The saved locale must be the default in force before setDefault, so TearDown can restore
        // it for later tests.
        saved_ = QLocale();
        QLocale::setDefault(QLocale(GetParam()));
    }
    void TearDown() override { QLocale::setDefault(saved_); }
    QLocale saved_;
};

// The byte keys give exactly the order of the collator's own keys of the
// case-folded texts, pair by pair.
TEST_P(CollationKeysLocale, OrderEqualsQCollatorKeys) {
    // Case-insensitive, and fed case-folded text, to match the order the byte keys are expected to
    // give.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    TCollationKeys keys;
    std::vector<uint32_t> ids;
    // ids[i] belongs to kTricky[i]. All texts are added before any key is compared, so later
    // additions must not change earlier keys.
    for (const QString& s : kTricky) ids.push_back(keys.IdOf(s));
    for (int i = 0; i < kTricky.size(); ++i) {
        const QCollatorSortKey ki = collator.sortKey(kTricky[i].toCaseFolded());
        for (int j = 0; j < kTricky.size(); ++j) {
            const QCollatorSortKey kj = collator.sortKey(kTricky[j].toCaseFolded());
            // Every ordered pair is checked, including each text against itself, which must
            // compare equal.
            EXPECT_EQ(sign(TCollationKeys::Compare(keys.KeyOf(ids[i]), keys.KeyOf(ids[j]))),
                      sign(ki.compare(kj)))
                << GetParam() << ": " << kTricky[i].toStdString() << " vs "
                << kTricky[j].toStdString();
        }
    }
    // The locale's own rules are in force, not a plain comparison.
    const struct {
        const char* locale;
        const char* a;
        const char* b;
        int sign;
    } kRules[] = {{"C", "ä", "b", 1},      {"en_US", "ä", "b", -1}, {"de_DE", "ä", "b", -1},
                  {"sv_SE", "å", "z", 1},  {"sv_SE", "ä", "b", 1},  {"cs_CZ", "ch", "h", 1},
                  {"en_US", "ch", "h", -1}};
    for (const auto& r : kRules) {
        // Rows for other locales are skipped, so each locale checks only its own rules.
        if (QLatin1String(r.locale) != QLatin1String(GetParam())) continue;
        const uint32_t a = keys.IdOf(QString::fromUtf8(r.a)), b = keys.IdOf(QString::fromUtf8(r.b));
        EXPECT_EQ(sign(TCollationKeys::Compare(keys.KeyOf(a), keys.KeyOf(b))), r.sign)
            << r.locale << ": " << r.a << " vs " << r.b;
    }
    // A hint finds its text again, and a changed text under the same hint gets its own key.
    EXPECT_EQ(keys.IdOf("a", 7), ids[2]);
    EXPECT_EQ(keys.IdOf("a", 7), ids[2]);
    EXPECT_EQ(keys.IdOf("Zz", 7), ids[kTricky.indexOf("Zz")]);
    EXPECT_EQ(keys.IdOf("a", 7), ids[2]);
    // The same text gives the same id, and a kept key survives later additions.
    EXPECT_EQ(keys.IdOf("a"), ids[2]);
    // KeyBytes of a text yields the same bytes as the key kept for its id, after all the additions
    // above.
    EXPECT_EQ(
        keys.KeyBytes("Zz"),
        std::string(reinterpret_cast<const char*>(keys.KeyOf(ids[kTricky.indexOf("Zz")]).bytes),
                    keys.KeyOf(ids[kTricky.indexOf("Zz")]).size));
}

// The list sorted by title is the stable order the collator gives.
TEST_P(CollationKeysLocale, ListOrderEqualsCollatorOrder) {
    // Record numbers start at 1, in kTricky order, so equal titles have a known first-seen order.
    QVector<TListRow> rows;
    for (int i = 0; i < kTricky.size(); ++i) {
        TListRow r;
        r.Info.N = i + 1;
        r.Caption = kTricky[i];
        rows << r;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList expected = kTricky;
    // A stable sort keeps texts with equal keys in kTricky order, which SetRows must reproduce
    // exactly.
    std::stable_sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
        return collator.sortKey(a.toCaseFolded()).compare(collator.sortKey(b.toCaseFolded())) < 0;
    });
    TMainListModel model;
    model.SetRows(rows);
    QStringList got;
    for (int i = 0; i < model.rowCount(); ++i) got << model.Row(i).Caption;
    EXPECT_EQ(got, expected) << GetParam();
    // Clicking the sorted title column again turns the order to descending.
    model.HeaderClick(0);
    std::reverse(expected.begin(), expected.end());
    got.clear();
    for (int i = 0; i < model.rowCount(); ++i) got << model.Row(i).Caption;
    // Reversed, except that equal titles keep their first-seen order.
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(collator.sortKey(got[i].toCaseFolded())
                      .compare(collator.sortKey(expected[i].toCaseFolded())),
                  0)
            << GetParam() << " at " << i;
}

// A refresh after an edit sorts a record by its new title, not by the key kept for its number.
TEST(CollationKeysRefresh, ChangedTitleSortsByTheNewText) {
    const auto row = [](qint64 n, const char* title) {
        TListRow r;
        r.Info.N = n;
        r.Caption = title;
        return r;
    };
    TMainListModel model;
    model.SetRows({row(1, "beta"), row(2, "alpha"), row(3, "gamma")});
    // After Clear, record 1 comes back as "zeta". It must sort last, not by the key kept from
    // "beta".
    model.Clear();
    model.SetRows({row(1, "zeta"), row(2, "alpha"), row(3, "gamma")});
    QStringList got;
    for (int i = 0; i < model.rowCount(); ++i) got << model.Row(i).Caption;
    EXPECT_EQ(got, QStringList({"alpha", "gamma", "zeta"}));
}

// Refreshes that bring new, changed and repeated texts sort as a fresh list would:
// by category (when asked) and title, both ways, equal rows in query order.
TEST_P(CollationKeysLocale, RefreshesKeepTheCollatorOrder) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto cmp = [&](const QString& a, const QString& b) {
        return collator.sortKey(a.toCaseFolded()).compare(collator.sortKey(b.toCaseFolded()));
    };
    struct Step {
        QStringList titles;  // row i has record number i + 1, its category from kCategories
    };
    // Row i takes kCategories[i % 5]; for example, row 6 gets "Films".
    const QStringList kCategories = {"", "Films", "films", QString::fromUtf8("Épisodes"), "Zed"};
    // One model runs through all steps, so each step meets keys left over from the earlier ones,
    // including repeated and changed titles.
    const Step kSteps[] = {
        {{"beta", "Alpha", "gamma", "alpha"}},
        {{"beta", "Alpha", "gamma", "alpha", QString::fromUtf8("Ärger"), "delta", "Beta"}},
        {{"zeta", "Alpha", "gamma", "ALPHA", QString::fromUtf8("Ärger"), "delta", "beta", "a"}},
        {{"x"}},
        {{"beta", "", "", "10", "9", QString::fromUtf8("straße"), "STRASSE", "b", "a"}},
    };
    TMainListModel model;
    for (const Step& step : kSteps) {
        QVector<TListRow> rows;
        for (int i = 0; i < step.titles.size(); ++i) {
            TListRow r;
            r.Info.N = i + 1;
            r.Caption = step.titles[i];
            r.Info.Category = kCategories[i % kCategories.size()];
            rows << r;
        }
        for (const bool byCategory : {false, true}) {
            for (const bool asc : {true, false}) {
                model.SetInfoMode(byCategory ? imCategory : imLocation);
                // Column 1 is the info column, here the category; column 0 is the title.
                model.ColumnToSort = model.OldColumnToSort = byCategory ? 1 : 0;
                model.SortAsc = asc;
                model.Clear();
                // Ascending lists come as a refresh brings them: keys made while listed.
                if (asc)
                    for (const TListRow& r : rows) model.Coming(r);
                model.SetRows(rows);
                QVector<TListRow> expected = rows;
                // For descending order only the comparison is flipped. The stable sort still keeps
                // equal rows in query order, and the model must match that.
                std::stable_sort(expected.begin(), expected.end(),
                                 [&](const TListRow& a, const TListRow& b) {
                                     int c = byCategory ? cmp(a.Info.Category, b.Info.Category) : 0;
                                     if (c == 0) c = cmp(a.Caption, b.Caption);
                                     return asc ? c < 0 : c > 0;
                                 });
                QList<qint64> want, got;
                for (const TListRow& r : expected) want << r.Info.N;
                for (int i = 0; i < model.rowCount(); ++i) got << model.Row(i).Info.N;
                EXPECT_EQ(got, want)
                    << GetParam() << " " << step.titles.join('|').toStdString()
                    << (byCategory ? " by category" : "") << (asc ? " ascending" : " descending");
                // RowOfNumber must invert Row for every shown record.
                for (int i = 0; i < model.rowCount(); ++i)
                    EXPECT_EQ(model.RowOfNumber(model.Row(i).Info.N), i);
            }
        }
    }
    // A record number that no row holds gives -1.
    EXPECT_EQ(model.RowOfNumber(qint64(999)), -1);
}

// Each locale string, such as "en_US", becomes the test name suffix.
INSTANTIATE_TEST_SUITE_P(Locales, CollationKeysLocale,
                         ::testing::Values("C", "en_US", "de_DE", "sv_SE", "cs_CZ", "tr_TR",
                                           "ja_JP"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
