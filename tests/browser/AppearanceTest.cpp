/*
 * Tests the browser's stored appearance: float bar transparency and placement, and main window
 * placement against the work areas, even for stored numbers at the integer limits. It also covers
 * the quoted category list and filter date texts, and the appearance, window placement and dock
 * layout sections of an IniFile. The rest covers how docked items are put into rows and tabs, and
 * the workspace files kept by TWorkspaceStore. Most sections are written to an IniFile and often
 * read back through toText and parse, so the text form itself is exercised. The workspace tests
 * use a temporary folder and a ScriptedPrompter whose queued answers are the user's replies.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>

#include "app/IniFile.h"
#include "browser/Appearance.h"
#include "browser/DockLayout.h"
#include "browser/Placement.h"
#include "browser/Workspaces.h"
#include "support/ScriptedPrompter.h"

using namespace pellmora;

namespace {

// Each menu percent maps to one alpha and back. The reverse lookup needs an exact match: 77 lies
// next to 76, the 30 percent value, yet gives 0.
TEST(FloatBarTransparency, PercentItemsGiveExactAlphaValues) {
    const struct {
        int percent;
        int alpha;
    } cases[] = {{10, 26},  {20, 51},  {30, 76},  {40, 102}, {50, 128},
                 {60, 153}, {70, 178}, {80, 204}, {90, 230}, {100, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(TransparencyAlpha(c.percent), c.alpha) << c.percent;
        EXPECT_EQ(TransparencyPercentOf(c.alpha), c.percent) << c.alpha;
    }
    EXPECT_EQ(TransparencyPercentOf(77), 0);  // the default matches no item
}

// The bar sits an eighth of the work area in from the bottom right corner, less its own size: 1920
// - 1920/8 - 36 = 1644 and 1040 - 1040/8 - 36 = 874. With an offset origin, x is 100 + 800 - 100 -
// 20 = 780 and y is 50 + 600 - 75 - 20 = 555.
TEST(FloatBarPlacement, DefaultPlaceIsAnEighthInFromTheCorner) {
    EXPECT_EQ(FloatBarDefaultPos(QRect(0, 0, 1920, 1040), QSize(36, 36)), QPoint(1644, 874));
    EXPECT_EQ(FloatBarDefaultPos(QRect(100, 50, 800, 600), QSize(20, 20)), QPoint(780, 555));
}

// A bar wholly inside stays put, even when flush with the corner. A bar past an edge is moved back
// to 20 pixels from it, so 1900 on the right becomes 1920 - 36 - 20 = 1864. PlaceSmallWindow with
// only this area must agree with KeepInsideWorkArea.
TEST(FloatBarPlacement, KeptInsideTheWorkArea) {
    const QRect wa(0, 0, 1920, 1040);
    const struct {
        QRect bar;
        QPoint expected;
    } cases[] = {
        {QRect(100, 100, 36, 36), QPoint(100, 100)},      // inside: unchanged
        {QRect(-50, 300, 36, 36), QPoint(20, 300)},       // left of it
        {QRect(300, -5, 36, 36), QPoint(300, 20)},        // above it
        {QRect(1900, 300, 36, 36), QPoint(1864, 300)},    // beyond the right edge
        {QRect(300, 1030, 36, 36), QPoint(300, 984)},     // below the bottom
        {QRect(2500, 1200, 36, 36), QPoint(1864, 984)},   // a monitor that has gone
        {QRect(1884, 1004, 36, 36), QPoint(1884, 1004)},  // touching the corner
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeepInsideWorkArea(c.bar, wa), c.expected) << c.bar.x() << "," << c.bar.y();
        EXPECT_EQ(PlaceSmallWindow(c.bar, {wa}, wa), c.expected);
    }
}

// PlaceSmallWindow moves a bar only when none of the listed work areas holds it; otherwise the bar
// keeps its place.
TEST(FloatBarPlacement, StaysOnASecondMonitorThatIsStillThere) {
    const QRect primary(0, 0, 1920, 1040);
    const QRect second(1920, 0, 1280, 1024);
    EXPECT_EQ(PlaceSmallWindow(QRect(2500, 500, 36, 36), {primary, second}, primary),
              QPoint(2500, 500));
    // Gone: back inside the primary work area, 20 pixels from its edge.
    EXPECT_EQ(PlaceSmallWindow(QRect(2500, 500, 36, 36), {primary}, primary), QPoint(1864, 500));
}

// A rectangle past the right or bottom edge is moved so that its far edge meets the area, giving
// 1920 - 800 = 1120 and 1040 - 600 = 440, without the bar's 20 pixel margin. One past the left or
// top edge goes to 0. A negative size becomes the minimum of 620 x 460, and an oversized one
// shrinks to the area. At 1500, 420 pixels still show and the window stays. At 1850 only 70
// remain, and it is pulled back to 1120.
TEST(MainWindowPlacement, BadStoredRectanglesComeBackOnScreen) {
    const QRect wa(0, 0, 1920, 1040);
    const QSize min(620, 460);
    const struct {
        QRect stored;
        QRect expected;
    } cases[] = {
        {QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
        {QRect(5000, 4000, 800, 600), QRect(1120, 440, 800, 600)},
        {QRect(-3000, -200, 800, 600), QRect(0, 0, 800, 600)},
        {QRect(100, 100, -20, -40), QRect(100, 100, 620, 460)},
        {QRect(50, 50, 4000, 3000), QRect(0, 0, 1920, 1040)},
        {QRect(1500, 100, 800, 600), QRect(1500, 100, 800, 600)},  // partly over the edge
        {QRect(1850, 100, 800, 600), QRect(1120, 100, 800, 600)},  // too little left
        {QRect(300, -10, 800, 600), QRect(300, 0, 800, 600)},      // title bar above
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceFrameWindow(c.stored, min, {wa}, wa), c.expected) << c.stored.x();
}

// Placements read from a file may hold any number. Whatever they hold, the window's
// top left corner ends on a work area with a good part of its top edge there.
TEST(StoredPlacement, NumbersAtTheIntegerLimitsComeBackOnAWorkArea) {
    constexpr int lo = std::numeric_limits<int>::min();
    constexpr int hi = std::numeric_limits<int>::max();
    // Every pair of places is tried on each layout: 11 x 11 x 3 = 363 bar placements, each
    // followed by 64 size pairs for the frame.
    const int places[] = {lo, lo + 1, -100000, -1, 0, 1, 1500, 100000, hi - 800, hi - 1, hi};
    const int sizes[] = {lo, -1, 0, 1, 800, 100000, hi - 1, hi};
    const QRect primary(0, 0, 1920, 1040);
    // The third layout puts a monitor left of and above the primary, so negative coordinates are
    // valid there.
    const QList<QList<QRect>> layouts = {
        {primary},
        {primary, QRect(1920, 0, 1280, 1024)},
        {QRect(-1280, -200, 1280, 1024), primary},
    };
    const QSize min(620, 460);
    // True when the top left corner lies on some area and at least 100 pixels of the top edge (or
    // all of it, if narrower) lie on that area. The overlap is computed in qint64 because right
    // minus left near the int limits may not fit in an int.
    const auto onArea = [](const QRect& r, const QList<QRect>& areas) {
        for (const QRect& wa : areas) {
            const qint64 seen =
                qint64(std::min(r.right(), wa.right())) - std::max(r.left(), wa.left()) + 1;
            if (r.top() >= wa.top() && r.top() <= wa.bottom() && seen >= std::min(r.width(), 100))
                return true;
        }
        return false;
    };
    // The small bar must fit wholly inside one area.
    const auto inside = [](const QRect& r, const QList<QRect>& areas) {
        return std::any_of(areas.begin(), areas.end(),
                           [&](const QRect& wa) { return wa.contains(r); });
    };
    for (const QList<QRect>& areas : layouts)
        for (int left : places)
            for (int top : places) {
                const QPoint bar = PlaceSmallWindow({left, top, 36, 36}, areas, primary);
                EXPECT_TRUE(inside(QRect(bar, QSize(36, 36)), areas))
                    << left << "," << top << " -> " << bar.x() << "," << bar.y();
                for (int width : sizes)
                    for (int height : sizes) {
                        const QRect r =
                            PlaceFrameWindow({left, top, width, height}, min, areas, primary);
                        EXPECT_TRUE(onArea(r, areas))
                            << left << "," << top << " " << width << "x" << height << " -> "
                            << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
                        // Width and height stay between the minimum and 1920 x 1040, the largest
                        // area of any layout.
                        EXPECT_GE(r.width(), min.width());
                        EXPECT_LE(r.width(), 1920);
                        EXPECT_GE(r.height(), min.height());
                        EXPECT_LE(r.height(), 1040);
                    }
            }

    // Fixed cases in TStoredRect order (left, top, width, height), where sums such as left + width
    // lie beyond the int range. At hi - 1 the window still ends at 1120 like any window far to the
    // right. A size of lo becomes the minimum and a size of hi the whole area.
    const QRect wa = primary;
    const struct {
        TStoredRect stored;
        QRect expected;
    } cases[] = {
        {{hi - 1, 100, 800, 600}, QRect(1120, 100, 800, 600)},
        {{100, hi - 1, 800, 600}, QRect(100, 440, 800, 600)},
        {{lo, lo, 800, 600}, QRect(0, 0, 800, 600)},
        {{100, 100, hi, hi}, QRect(0, 0, 1920, 1040)},
        {{100, 100, lo, lo}, QRect(100, 100, 620, 460)},
        {{lo, lo, hi, hi}, QRect(0, 0, 1920, 1040)},
        {{hi, hi, hi, hi}, QRect(0, 0, 1920, 1040)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceFrameWindow(c.stored, min, {wa}, wa), c.expected)
            << c.stored.left << "," << c.stored.top;
    // The bar gets its 20 pixel margin from both far values: 1864 on the right and 20 at the top.
    EXPECT_EQ(PlaceSmallWindow({hi - 1, lo, 36, 36}, {wa}, wa), QPoint(1864, 20));
}

// The whole list is wrapped in quotes, and plain items are joined by commas. Items such as these,
// holding a space, a comma or a quote, are quoted themselves, with their inner quotes doubled. An
// empty list gives "" and a list of one empty item gives """", so the two stay distinct. An empty
// item beside others is simply left empty, as in ,Drama.
TEST(CategorySetText, RoundTripsThroughTheQuotedCommaText) {
    const struct {
        QStringList set;
        QString stored;
    } cases[] = {
        {{}, "\"\""},
        {{""}, "\"\"\"\""},
        {{"", "Drama"}, "\",Drama\""},
        {{"Action", "Drama"}, "\"Action,Drama\""},
        {{"Sci Fi", "A,B", "Say \"hi\""}, "\"\"Sci Fi\",\"A,B\",\"Say \"\"hi\"\"\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CatListText(c.set), c.stored);
        EXPECT_EQ(CatListFromText(c.stored), c.set) << c.stored.toStdString();
    }
    // Through the file, which trims the value and keeps the quotes.
    IniFile ini;
    ini.setValue("S", "CatList", CatListText({"", "Sci Fi"}));
    IniFile back;
    back.parse(ini.toText());
    EXPECT_EQ(CatListFromText(back.value("S", "CatList")), QStringList({"", "Sci Fi"}));
}

// IniDateText writes four-digit years even in locales whose short format uses two, so the century
// survives. IniDateFromText also takes two-digit years and ISO dates, and gives an invalid date
// for anything else.
TEST(FilterDates, KeepTheirCenturyInTwoDigitYearLocales) {
    const QDate d(2026, 12, 13);
    for (const char* name : {"en_US", "de_DE", "en_GB", "C"}) {
        const QLocale loc(name);
        const QString text = IniDateText(d, loc);
        EXPECT_EQ(IniDateFromText(text, loc), d) << name << " " << text.toStdString();
    }
    EXPECT_EQ(IniDateText(d, QLocale("en_US")), "12/13/2026");
    EXPECT_EQ(IniDateFromText("12/13/26", QLocale("en_US")), d);  // written elsewhere
    EXPECT_EQ(IniDateFromText("2026-12-13", QLocale("en_US")), d);
    EXPECT_FALSE(IniDateFromText("yesterday", QLocale("en_US")).isValid());
}

// An appearance with many fields set. It serves as the saved values in the round trip, and as the
// current values that reading an empty file must either reset or keep. OnlyPHANTOM is left as
// constructed while AlsoPHANTOM is set.
TAppearance changedAppearance() {
    TAppearance a;
    a.Theme = "Fusion";
    a.XPStyles = false;
    a.MenuStyle = fmsDisable;
    a.InfoColumnId = 4;
    for (int i = 0; i < 8; ++i) a.InfoColWidths[i] = 40 + i;
    a.SortAsc = false;
    a.OldColumnToSort = 1;
    a.ColumnToSort = 1;
    a.AllCategoriesShowAll = false;
    a.ActionsActivePage = 3;
    a.TagListStyle = 1;
    a.TabShow = true;
    a.AttachedWndList = true;
    a.Search = {true, false, true, false, true, true, true, "night"};
    a.Filter.ShowMatch = false;
    a.Filter.ShowNot = true;
    a.Filter.OnlyLastImported = true;
    a.Filter.AlsoPHANTOM = true;
    a.Filter.CatList = {"", "Drama", "Sci Fi"};
    a.Filter.IsStDate = true;
    a.Filter.StDate = QDate(2020, 2, 29);
    a.Filter.IsEndDate = true;
    a.Filter.EndDate = QDate(2026, 1, 5);
    return a;
}

// Compares field by field, so a failure names the field that differs.
void expectSame(const TAppearance& a, const TAppearance& b) {
    EXPECT_EQ(a.Theme, b.Theme);
    EXPECT_EQ(a.XPStyles, b.XPStyles);
    EXPECT_EQ(a.MenuStyle, b.MenuStyle);
    EXPECT_EQ(a.InfoColumnId, b.InfoColumnId);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.InfoColWidths[i], b.InfoColWidths[i]);
    EXPECT_EQ(a.SortAsc, b.SortAsc);
    EXPECT_EQ(a.OldColumnToSort, b.OldColumnToSort);
    EXPECT_EQ(a.ColumnToSort, b.ColumnToSort);
    EXPECT_EQ(a.AllCategoriesShowAll, b.AllCategoriesShowAll);
    EXPECT_EQ(a.ActionsActivePage, b.ActionsActivePage);
    EXPECT_EQ(a.TagListStyle, b.TagListStyle);
    EXPECT_EQ(a.TabShow, b.TabShow);
    EXPECT_EQ(a.AttachedWndList, b.AttachedWndList);
    EXPECT_EQ(a.Search.IsActive, b.Search.IsActive);
    EXPECT_EQ(a.Search.WholeWords, b.Search.WholeWords);
    EXPECT_EQ(a.Search.CheckNames, b.Search.CheckNames);
    EXPECT_EQ(a.Search.CheckAltNames, b.Search.CheckAltNames);
    EXPECT_EQ(a.Search.CheckKeywords, b.Search.CheckKeywords);
    EXPECT_EQ(a.Search.CheckNotes, b.Search.CheckNotes);
    EXPECT_EQ(a.Search.Text, b.Search.Text);
    EXPECT_EQ(a.Filter.ShowMatch, b.Filter.ShowMatch);
    EXPECT_EQ(a.Filter.ShowNot, b.Filter.ShowNot);
    EXPECT_EQ(a.Filter.OnlyLastImported, b.Filter.OnlyLastImported);
    EXPECT_EQ(a.Filter.OnlyPHANTOM, b.Filter.OnlyPHANTOM);
    EXPECT_EQ(a.Filter.AlsoPHANTOM, b.Filter.AlsoPHANTOM);
    EXPECT_EQ(a.Filter.CatList, b.Filter.CatList);
    EXPECT_EQ(a.Filter.IsStDate, b.Filter.IsStDate);
    EXPECT_EQ(a.Filter.StDate, b.Filter.StDate);
    EXPECT_EQ(a.Filter.IsEndDate, b.Filter.IsEndDate);
    EXPECT_EQ(a.Filter.EndDate, b.Filter.EndDate);
}

// Enums are written by name and bools as 0 or 1, and InfoColWidths7 holds 40 + 7. The category
// list and dates go through CatListText and IniDateText with the given locale, so 29 February 2020
// in en_US gives 2/29/2020. Reading takes the list of available themes. The text is parsed back,
// so the file form is tested and not only the IniFile in memory.
TEST(AppearanceSections, WrittenAndReadBack) {
    const QLocale us("en_US");
    const TAppearance saved = changedAppearance();
    IniFile ini;
    WriteAppearance(ini, "frmMain", saved, us);
    EXPECT_EQ(ini.value("Shell_Appearance", "MenuStyle"), "fmsDisable");
    EXPECT_EQ(ini.value("Shell_Appearance", "XPStyles"), "0");
    EXPECT_EQ(ini.value("Params_frmMain", "InfoColWidths7"), "47");
    EXPECT_EQ(ini.value("Params_frmMain_SearchInfo", "Text"), "night");
    EXPECT_FALSE(ini.hasKey("Params_frmMain_SearchInfo", "CaseSensitive"));
    EXPECT_EQ(ini.value("Params_frmMain_FilterInfo", "CatList"), "\",Drama,\"Sci Fi\"\"");
    EXPECT_EQ(ini.value("Params_frmMain_FilterInfo", "StDate"), "2/29/2020");

    IniFile back;
    back.parse(ini.toText());
    TAppearance read;
    ReadAppearance(back, "frmMain", read, {"Fusion", "Windows"}, us);
    expectSame(read, saved);
}

// A start date is written only when IsStDate is set, and the flag itself is written as 0.
TEST(AppearanceSections, DatesOnlyWithTheirFlag) {
    TAppearance a;
    a.Filter.StDate = QDate(2020, 1, 1);
    a.Filter.IsEndDate = true;
    a.Filter.EndDate = QDate(2021, 1, 1);
    IniFile ini;
    WriteAppearance(ini, "frmMain", a, QLocale("en_US"));
    EXPECT_FALSE(ini.hasKey("Params_frmMain_FilterInfo", "StDate"));
    EXPECT_EQ(ini.value("Params_frmMain_FilterInfo", "IsStDate"), "0");
    EXPECT_TRUE(ini.hasKey("Params_frmMain_FilterInfo", "EndDate"));

    // A date beside a cleared flag is not read.
    ini.setValue("Params_frmMain_FilterInfo", "StDate", "5/5/2005");
    TAppearance read;
    ReadAppearance(ini, "frmMain", read, {}, QLocale("en_US"));
    // The hand-set StDate is ignored because its flag is off, while EndDate, whose flag is on, is
    // read.
    EXPECT_FALSE(read.Filter.IsStDate);
    EXPECT_FALSE(read.Filter.StDate.isValid());
    EXPECT_EQ(read.Filter.EndDate, QDate(2021, 1, 1));
}

// Missing keys reset some fields to fixed defaults and leave others as they were. Starting from
// changedAppearance tells the two groups apart. The locale argument is left out here.
TEST(AppearanceSections, MissingSectionsFallBackToFixedDefaultsAndKeepTheRest) {
    TAppearance current = changedAppearance();
    IniFile empty;
    ReadAppearance(empty, "frmMain", current, {"Fusion"});
    // Fixed defaults.
    EXPECT_EQ(current.MenuStyle, fmsAuto);
    EXPECT_EQ(current.InfoColumnId, 0);
    EXPECT_EQ(current.InfoColWidths[4], 0);
    EXPECT_EQ(current.ActionsActivePage, 0);
    EXPECT_TRUE(current.AllCategoriesShowAll);
    EXPECT_EQ(current.TagListStyle, 0);
    EXPECT_FALSE(current.AttachedWndList);
    // Current values kept.
    const TAppearance before = changedAppearance();
    EXPECT_EQ(current.Theme, before.Theme);
    EXPECT_EQ(current.XPStyles, before.XPStyles);
    EXPECT_EQ(current.SortAsc, before.SortAsc);
    EXPECT_EQ(current.ColumnToSort, before.ColumnToSort);
    EXPECT_EQ(current.TabShow, before.TabShow);
    EXPECT_EQ(current.Search.Text, before.Search.Text);
    EXPECT_EQ(current.Filter.CatList, before.Filter.CatList);
    EXPECT_EQ(current.Filter.StDate, before.Filter.StDate);
}

// Each case writes one hand-edited key into a fresh file and reads it over an appearance whose
// theme is Windows. A theme not in the available list, even one differing only in case, keeps
// Windows, and an unknown MenuStyle gives fmsAuto. Out-of-range numbers fall back: InfoColumnId 12
// and a width of -30 to 0, TagListStyle 7 to 1. IsStDate without a date stays off.
TEST(AppearanceSections, HandEditedValues) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
        std::function<void(const TAppearance&)> check;
    } cases[] = {
        {"Shell_Appearance", "Theme", "NoSuchTheme",
         [](const TAppearance& a) { EXPECT_EQ(a.Theme, "Windows"); }},
        {"Shell_Appearance", "Theme", "fusion",  // names match exactly
         [](const TAppearance& a) { EXPECT_EQ(a.Theme, "Windows"); }},
        {"Shell_Appearance", "MenuStyle", "fmsEnable",
         [](const TAppearance& a) { EXPECT_EQ(a.MenuStyle, fmsEnable); }},
        {"Shell_Appearance", "MenuStyle", "flat",
         [](const TAppearance& a) { EXPECT_EQ(a.MenuStyle, fmsAuto); }},
        {"Shell_Appearance", "XPStyles", "yes",
         [](const TAppearance& a) { EXPECT_TRUE(a.XPStyles); }},
        {"Params_frmMain", "InfoColumnId", "12",
         [](const TAppearance& a) { EXPECT_EQ(a.InfoColumnId, 0); }},
        {"Params_frmMain", "InfoColWidths2", "-30",
         [](const TAppearance& a) { EXPECT_EQ(a.InfoColWidths[2], 0); }},
        {"Params_frmMain", "SortAsc", "0", [](const TAppearance& a) { EXPECT_FALSE(a.SortAsc); }},
        {"Params_frmMain", "TagListStyle", "7",
         [](const TAppearance& a) { EXPECT_EQ(a.TagListStyle, 1); }},
        {"Params_frmMain_FilterInfo", "OnlyPHANTOM", "1",
         [](const TAppearance& a) { EXPECT_TRUE(a.Filter.OnlyPHANTOM); }},
        {"Params_frmMain_FilterInfo", "IsStDate", "1",  // no date: no date filter
         [](const TAppearance& a) { EXPECT_FALSE(a.Filter.IsStDate); }},
    };
    for (const auto& c : cases) {
        IniFile ini;
        ini.setValue(c.section, c.key, c.value);
        TAppearance a;
        a.Theme = "Windows";
        ReadAppearance(ini, "frmMain", a, {"Windows", "Fusion"});
        c.check(a);
    }
    // With both PHANTOM flags on, the mode is ShowOnly, so OnlyPHANTOM outranks AlsoPHANTOM.
    IniFile both;
    both.setValue("Params_frmMain_FilterInfo", "OnlyPHANTOM", "1");
    both.setValue("Params_frmMain_FilterInfo", "AlsoPHANTOM", "1");
    TAppearance a;
    ReadAppearance(both, "frmMain", a, {});
    EXPECT_EQ(PhantomModeOf(a.Filter), PhantomMode::ShowOnly);
}

// Keys go into Shell_Appearance, prefixed with the component name, and the state is written as
// normal, max or min.
TEST(WindowPlacementKeys, WrittenUnderTheComponentName) {
    const struct {
        TWindowPlacement::State state;
        const char* text;
    } cases[] = {{TWindowPlacement::Normal, "normal"},
                 {TWindowPlacement::Maximized, "max"},
                 {TWindowPlacement::Minimized, "min"}};
    for (const auto& c : cases) {
        IniFile ini;
        WriteWindowPlacement(ini, "frmMain", {10, 20, 800, 600, c.state});
        EXPECT_EQ(ini.value("Shell_Appearance", "frmMain_WindowState"), c.text);
        EXPECT_EQ(ini.value("Shell_Appearance", "frmMain_ClientWidth"), "800");
        const TWindowPlacement p = ReadWindowPlacement(ini, "frmMain", {});
        EXPECT_EQ(p.Left, 10);
        EXPECT_EQ(p.Top, 20);
        EXPECT_EQ(p.ClientHeight, 600);
        EXPECT_EQ(p.WindowState, c.state);
    }
    // Keys that cannot be read or are missing keep the fallback passed in: Left stays 5 for the
    // text far, and ClientWidth stays 700 for the absent key. An unknown state reads as Normal.
    IniFile odd;
    odd.setValue("Shell_Appearance", "frmMain_Left", "far");
    odd.setValue("Shell_Appearance", "frmMain_WindowState", "fullscreen");
    const TWindowPlacement p = ReadWindowPlacement(odd, "frmMain", {5, 6, 700, 500, {}});
    EXPECT_EQ(p.Left, 5);
    EXPECT_EQ(p.ClientWidth, 700);
    EXPECT_EQ(p.WindowState, TWindowPlacement::Normal);
}

// A section is read only when its Rev key is exactly 2000. Otherwise, or with no Rev key or no
// section, the result is empty even though Visible is present.
TEST(LayoutSections, OnlyRevision2000IsRead) {
    TDockLayout current;
    current.DockedTo = "TopDock";
    const struct {
        const char* rev;
        bool read;
    } cases[] = {{"2000", true}, {"1999", false}, {"", false}, {"x", false}};
    for (const auto& c : cases) {
        IniFile ini;
        // An empty rev means no Rev key is written at all.
        if (*c.rev) ini.setValue("DefWorkSpace_StdToolbar", "Rev", c.rev);
        ini.setValue("DefWorkSpace_StdToolbar", "Visible", "0");
        const auto l = ReadDockLayout(ini, kDefLayoutPrefix, "StdToolbar", current);
        EXPECT_EQ(l.has_value(), c.read) << c.rev;
        if (l) {
            EXPECT_FALSE(l->Visible);
            EXPECT_EQ(l->DockedTo, "TopDock");  // missing keys keep the current value
        }
    }
    IniFile none;
    EXPECT_FALSE(ReadDockLayout(none, kDefLayoutPrefix, "StdToolbar", current));
}

// Toolbars write FloatRightX, while panels write the six DP sizes in its place. Each uses the
// fixed key order checked below, with Rev set to 2000.
TEST(LayoutSections, ToolbarsAndPanelsWriteTheirOwnKeys) {
    TDockLayout l;
    l.Visible = false;
    l.DockedTo = "+";
    l.LastDock = "MultiDockRight";
    l.DockRow = 1;
    l.DockPos = 40;
    l.FloatLeft = 300;
    l.FloatTop = 200;
    l.FloatRightX = 520;
    l.DPDockedWidth = 180;
    l.DPDockedHeight = 400;
    l.DPFloatingWidth = 250;
    l.DPFloatingHeight = 300;
    l.DPSplitWidth = 180;
    l.DPSplitHeight = 200;
    IniFile ini;
    WriteDockLayout(ini, kWorkSpaceLayoutPrefix, "StdToolbar", LayoutKind::Toolbar, l);
    WriteDockLayout(ini, kWorkSpaceLayoutPrefix, "DockableActionPanel", LayoutKind::Panel, l);
    EXPECT_EQ(ini.keys("WorkSpace_StdToolbar"),
              QStringList({"Rev", "Visible", "DockedTo", "LastDock", "DockRow", "DockPos",
                           "FloatLeft", "FloatTop", "FloatRightX"}));
    EXPECT_EQ(
        ini.keys("WorkSpace_DockableActionPanel"),
        QStringList({"Rev", "Visible", "DockedTo", "LastDock", "DockRow", "DockPos", "FloatLeft",
                     "FloatTop", "DPDockedWidth", "DPDockedHeight", "DPFloatingWidth",
                     "DPFloatingHeight", "DPSplitWidth", "DPSplitHeight"}));
    EXPECT_EQ(ini.value("WorkSpace_StdToolbar", "Rev"), "2000");

    // Reading the panel over a default TDockLayout leaves FloatRightX at 0, since panels do not
    // store it. DockedTo "+" counts as floating, and the side comes from LastDock.
    const auto panel =
        ReadDockLayout(ini, kWorkSpaceLayoutPrefix, "DockableActionPanel", TDockLayout{});
    ASSERT_TRUE(panel);
    TDockLayout expected = l;
    expected.FloatRightX = 0;
    EXPECT_EQ(*panel, expected);
    EXPECT_TRUE(panel->Floating());
    EXPECT_EQ(panel->Side(), DockSide::Right);

    // Bad numbers are handled two ways: a negative DPDockedWidth keeps the current value (180 from
    // l), while a negative DockRow becomes 0.
    ini.setValue("WorkSpace_DockableActionPanel", "DPDockedWidth", "-5");
    ini.setValue("WorkSpace_DockableActionPanel", "DockRow", "-2");
    const auto bad = ReadDockLayout(ini, kWorkSpaceLayoutPrefix, "DockableActionPanel", l);
    EXPECT_EQ(bad->DPDockedWidth, 180);
    EXPECT_EQ(bad->DockRow, 0);
}

// Toolbar docks are named like BottomDock and panel docks like MultiDockLeft, and "+" names no
// side. With DockedTo empty, Side falls back to LastDock.
TEST(LayoutSections, DockNamesGiveTheirSide) {
    EXPECT_EQ(DockNameOf(LayoutKind::Toolbar, DockSide::Bottom), "BottomDock");
    EXPECT_EQ(DockNameOf(LayoutKind::Panel, DockSide::Left), "MultiDockLeft");
    EXPECT_EQ(DockSideOf("LeftDock"), DockSide::Left);
    EXPECT_EQ(DockSideOf("MultiDockTop"), DockSide::Top);
    EXPECT_EQ(DockSideOf("+"), DockSide::None);
    TDockLayout hidden;
    hidden.DockedTo = "";
    hidden.LastDock = "BottomDock";
    EXPECT_EQ(hidden.Side(), DockSide::Bottom);
}

// On the left, rows are columns told apart by x, and pos runs down from the topmost start, so y
// 262 gives 262 - 60 = 202. The column at x 304 is row 1. At the top, rows are lines told apart by
// y and pos runs along x, whatever order the items come in.
TEST(DockRows, RowsFromWhereItemsStartAcrossTheSide) {
    // Left side: two columns; the first holds two panels one above the other.
    QVector<TDockedRect> left = {
        {QRect(0, 60, 300, 200)}, {QRect(0, 262, 300, 180)}, {QRect(304, 60, 150, 382)}};
    AssignDockRows(DockSide::Left, left);
    EXPECT_EQ(left[0].row, 0);
    EXPECT_EQ(left[0].pos, 0);
    EXPECT_EQ(left[1].row, 0);
    EXPECT_EQ(left[1].pos, 202);
    EXPECT_EQ(left[2].row, 1);
    EXPECT_EQ(left[2].pos, 0);

    // Top side: toolbars in two lines.
    QVector<TDockedRect> top = {
        {QRect(200, 0, 100, 30)}, {QRect(0, 0, 200, 30)}, {QRect(0, 30, 150, 30)}};
    AssignDockRows(DockSide::Top, top);
    EXPECT_EQ(top[0].row, 0);
    EXPECT_EQ(top[0].pos, 200);
    EXPECT_EQ(top[1].row, 0);
    EXPECT_EQ(top[1].pos, 0);
    EXPECT_EQ(top[2].row, 1);
}

// The plan is indexed by row, then by place within the row, then by tab. Rows and places follow
// DockRow and DockPos in ascending order. Entries with the same row and pos share a place as tabs
// in input order, B before D.
TEST(DockRows, PlanOrdersRowsPlacesAndTabs) {
    const auto entry = [](const char* name, int row, int pos) {
        TDockLayout l;
        l.DockRow = row;
        l.DockPos = pos;
        return TDockPlanEntry{name, l};
    };
    const QVector<TDockRowPlan> plan =
        PlanDockSide({entry("C", 1, 0), entry("B", 0, 200), entry("A", 0, 0), entry("D", 0, 200)});
    ASSERT_EQ(plan.size(), 2);
    ASSERT_EQ(plan[0].size(), 2);
    EXPECT_EQ(plan[0][0].size(), 1);
    EXPECT_EQ(plan[0][0][0].name, "A");
    ASSERT_EQ(plan[0][1].size(), 2);  // B and D share a place: tabs
    EXPECT_EQ(plan[0][1][0].name, "B");
    EXPECT_EQ(plan[0][1][1].name, "D");
    EXPECT_EQ(plan[1][0][0].name, "C");
    EXPECT_TRUE(PlanDockSide({}).isEmpty());
}

// The workspace folder lies two levels under the temporary one and does not exist at first, so a
// save must create it. The store gets the folder through the callback. Tests read shown messages
// from prompter.messages and queue replies in prompter.answers.
class WorkspaceStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path() + "/WorkSpaces/sub"; }
    test::ScriptedPrompter prompter;
    TWorkspaceStore store{prompter, [this] { return folder(); }};

    // Creates the folder if needed and writes a file holding only an empty section x.
    void touch(const QString& name) {
        QDir().mkpath(folder());
        QFile f(folder() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[x]\n");
    }
};

// Only regular files ending in .ws, in any case, are listed, with the extension removed and inner
// dots kept. Hidden, read-only and linked files, folders and other extensions are left out. A
// missing folder gives an empty list.
TEST_F(WorkspaceStoreTest, ListsOnlyPlainWritableWorkspaceFiles) {
    EXPECT_TRUE(store.List().isEmpty());  // no folder yet
    touch("beta.ws");
    touch("Alpha.WS");
    touch("with.dots.ws");
    touch(".hidden.ws");
    touch("notes.txt");
    touch("readonly.ws");
    QFile::setPermissions(folder() + "/readonly.ws", QFileDevice::ReadOwner);
    QDir().mkpath(folder() + "/folder.ws");
    QFile::link(folder() + "/beta.ws", folder() + "/link.ws");
    EXPECT_EQ(store.List(), QStringList({"Alpha", "beta", "with.dots"}));
}

// An empty name saves nothing. The first save asks nothing, but saving over an existing file asks
// an OK/Cancel question, and Cancel leaves the file as it was.
TEST_F(WorkspaceStoreTest, SavingCreatesTheFolderAndKeepsOtherKeys) {
    const auto write = [](const char* value) {
        return [value](IniFile& ini) { ini.setValue("WorkSpace_StdToolbar", "Visible", value); };
    };
    EXPECT_EQ(store.Save("", write("1")), TWorkspaceStore::SaveResult::Nothing);
    EXPECT_EQ(store.Save("Big", write("1")), TWorkspaceStore::SaveResult::Saved);
    EXPECT_TRUE(prompter.messages.isEmpty());
    const QString file = folder() + "/Big.ws";
    ASSERT_TRUE(QFile::exists(file));

    IniFile edit(file);
    edit.setValue("Mine", "Key", "kept");
    edit.setValue("WorkSpace_StdToolbar", "Extra", "kept too");
    ASSERT_TRUE(edit.save());
    // The inode before the overwrite, compared below with the one after it.
    struct stat before {};
    ::stat(QFile::encodeName(file).constData(), &before);

    prompter.answers.push_back(Answer::Cancel);
    EXPECT_EQ(store.Save("Big", write("0")), TWorkspaceStore::SaveResult::Cancelled);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Overrite workspace?");
    EXPECT_EQ(prompter.messages[0].caption, "Question...");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Question);
    EXPECT_EQ(prompter.messages[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(IniFile(file).value("WorkSpace_StdToolbar", "Visible"), "1");

    // On Ok, only the key the writer sets changes, so the hand-added section and key survive.
    // Afterwards only Big.ws remains in the folder.
    prompter.answers.push_back(Answer::Ok);
    EXPECT_EQ(store.Save("Big", write("0")), TWorkspaceStore::SaveResult::Saved);
    const IniFile after(file);
    EXPECT_EQ(after.value("WorkSpace_StdToolbar", "Visible"), "0");
    EXPECT_EQ(after.value("WorkSpace_StdToolbar", "Extra"), "kept too");
    EXPECT_EQ(after.value("Mine", "Key"), "kept");
    // Replaced by a rename, not rewritten in place.
    struct stat now {};
    ::stat(QFile::encodeName(file).constData(), &now);
    EXPECT_NE(before.st_ino, now.st_ino);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList({"Big.ws"}));
}

// Each refused name returns Failed and shows exactly one error message, and no file appears
// outside the folder.
TEST_F(WorkspaceStoreTest, NamesThatAreNotFileNamesAreRefused) {
    for (const char* name : {"../escape", "a/b", "..", "."}) {
        prompter.messages.clear();
        EXPECT_EQ(store.Save(name, [](IniFile&) {}), TWorkspaceStore::SaveResult::Failed);
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].caption, "Error...");
    }
    EXPECT_FALSE(QFile::exists(dir.path() + "/WorkSpaces/escape.ws"));
}

// Qt reads a path starting with ":" as a resource, so the name has to be joined to the folder.
// Such a name works the same through Save, List, Load and Delete.
TEST_F(WorkspaceStoreTest, ANameStartingWithAColonIsAFileInTheFolder) {
    EXPECT_EQ(store.Save(":Films", [](IniFile& ini) { ini.setValue("x", "y", "1"); }),
              TWorkspaceStore::SaveResult::Saved);
    EXPECT_TRUE(QFile::exists(folder() + "/:Films.ws"));
    EXPECT_EQ(store.List(), QStringList({":Films"}));
    QString read;
    EXPECT_TRUE(store.Load(":Films", [&](const IniFile& ini) { read = ini.value("x", "y"); }));
    EXPECT_EQ(read, "1");
    EXPECT_TRUE(store.Delete(":Films"));
}

// A missing workspace makes Load return false without calling the reader, and makes Delete return
// false. touch writes an empty section x, so the callback finds keys("x") empty and sets called.
TEST_F(WorkspaceStoreTest, LoadAndDelete) {
    bool called = false;
    EXPECT_FALSE(store.Load("Gone", [&](const IniFile&) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_FALSE(store.Delete("Gone"));

    touch("Here.ws");
    EXPECT_TRUE(store.Load("Here", [&](const IniFile& ini) { called = ini.keys("x").isEmpty(); }));
    EXPECT_TRUE(called);
    EXPECT_TRUE(store.Delete("Here"));
    EXPECT_FALSE(QFile::exists(folder() + "/Here.ws"));
}

}  // namespace
