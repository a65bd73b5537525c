/*
 * Reads and writes a window component's settings through an IniFile, and converts the values that
 * need a text form. Section names come from the component name. Window placement and the theme,
 * XP-style and menu-style keys share kAppearanceSection. ReadAppearance and WriteAppearance use
 * the same key names. Reading starts from the caller's state, keeps values in range and turns odd
 * flag combinations back into ones the commands produce. Category lists go through comma text
 * wrapped in quotes. Filter dates go through the locale's short format with its year widened to
 * four digits.
 */
#include "browser/Appearance.h"

#include <QRegularExpression>

#include "app/IniFile.h"
#include "browser/MainListModel.h"

namespace pellmora {

QString ParamsSection(const QString& component) { return "Params_" + component; }
QString SearchInfoSection(const QString& component) {
    return ParamsSection(component) + "_SearchInfo";
}
QString FilterInfoSection(const QString& component) {
    return ParamsSection(component) + "_FilterInfo";
}

// Any number other than the two named styles is written as "fmsAuto", so MenuStyleOf on the
// written text always gives one of the three enum values.
QString MenuStyleText(int style) {
    switch (style) {
        case fmsEnable:
            return "fmsEnable";
        case fmsDisable:
            return "fmsDisable";
        default:
            return "fmsAuto";
    }
}

int MenuStyleOf(const QString& text) {
    if (text == "fmsEnable") return fmsEnable;
    if (text == "fmsDisable") return fmsDisable;
    return fmsAuto;
}

// The copy of current supplies the value for each missing coordinate key. The state is reset to
// Normal first, so "normal", a missing key or any other text gives Normal instead of current's
// state.
TWindowPlacement ReadWindowPlacement(const IniFile& ini, const QString& component,
                                     const TWindowPlacement& current) {
    const QString s = kAppearanceSection;
    TWindowPlacement p = current;
    p.WindowState = TWindowPlacement::Normal;
    p.Left = IniReadInt(ini, s, component + "_Left", current.Left);
    p.Top = IniReadInt(ini, s, component + "_Top", current.Top);
    p.ClientWidth = IniReadInt(ini, s, component + "_ClientWidth", current.ClientWidth);
    p.ClientHeight = IniReadInt(ini, s, component + "_ClientHeight", current.ClientHeight);
    const QString state = ini.value(s, component + "_WindowState");
    if (state == "max")
        p.WindowState = TWindowPlacement::Maximized;
    else if (state == "min")
        p.WindowState = TWindowPlacement::Minimized;
    return p;
}

void WriteWindowPlacement(IniFile& ini, const QString& component, const TWindowPlacement& p) {
    const QString s = kAppearanceSection;
    IniWriteInt(ini, s, component + "_Left", p.Left);
    IniWriteInt(ini, s, component + "_Top", p.Top);
    IniWriteInt(ini, s, component + "_ClientWidth", p.ClientWidth);
    IniWriteInt(ini, s, component + "_ClientHeight", p.ClientHeight);
    ini.setValue(s, component + "_WindowState",
                 p.WindowState == TWindowPlacement::Minimized   ? "min"
                 : p.WindowState == TWindowPlacement::Maximized ? "max"
                                                                : "normal");
}

// Example: a, "b,""c"" " x, gives three entries. The first is a. The second is b,"c" followed by a
// space, because the comma and doubled quotes sit inside quotes. The stray x after the closing
// quote is dropped. The trailing comma yields a final empty entry. Empty or all-blank text gives
// an empty list.
QStringList ParseCommaText(const QString& text) {
    QStringList out;
    const int n = text.size();
    int i = 0;
    // Blanks between entries are skipped, as the list's own reader does.
    const auto skipBlanks = [&] {
        while (i < n && text[i].unicode() <= ' ') ++i;
    };
    skipBlanks();
    if (i == n) return out;
    while (true) {
        QString entry;
        if (i < n && text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    // Inside quotes a doubled quote is one literal quote, and a single quote
                    // closes the entry. Text that ends before any closing quote keeps what was
                    // read.
                    if (i + 1 < n && text[i + 1] == '"') {
                        entry += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text[i++];
            }
            // Anything between a closing quote and the next comma is dropped.
            while (i < n && text[i] != ',') ++i;
        } else {
            while (i < n && text[i] != ',') entry += text[i++];
            // Only unquoted entries are trimmed, so a quoted entry keeps its inner spaces.
            entry = entry.trimmed();
        }
        out << entry;
        if (i >= n) break;
        // After a trailing comma the loop runs once more with i at n, which adds an empty last
        // entry. For example, "a," gives a and an empty entry.
        ++i;  // the comma
        skipBlanks();
    }
    return out;
}

QString CatListText(const QStringList& catList) {
    // A set of just the empty string must not come back as an empty set.
    if (catList.size() == 1 && catList.first().isEmpty()) return "\"\"\"\"";
    return "\"" + CommaText(catList) + "\"";
}

QStringList CatListFromText(const QString& text) {
    // The stored value is the comma text enclosed in one pair of quotes.
    QString t = text;
    // For the stored text """" this leaves "", which ParseCommaText reads as one quoted empty
    // entry. That gives back the list holding just the empty string.
    if (t.size() >= 2 && t.startsWith('"') && t.endsWith('"')) t = t.mid(1, t.size() - 2);
    return ParseCommaText(t);
}

namespace {

// The short format with a four-digit year: "M/d/yy" would bring 2026 back as 1926.
QString longYearShortFormat(const QLocale& locale) {
    QString f = locale.dateFormat(QLocale::ShortFormat);
    // For example, "M/d/yy" becomes "M/d/yyyy". A format that already holds yyyy is left
    // unchanged.
    if (!f.contains("yyyy")) f.replace(QRegularExpression("y+"), "yyyy");
    return f;
}

}  // namespace

QString IniDateText(const QDate& date, const QLocale& locale) {
    return locale.toString(date, longYearShortFormat(locale));
}

// Three readings are tried in order: the four-digit-year format that IniDateText writes, the
// locale's plain short format, then ISO. The first valid result wins.
QDate IniDateFromText(const QString& text, const QLocale& locale) {
    const QString t = text.trimmed();
    QDate d = locale.toDate(t, longYearShortFormat(locale));
    if (d.isValid()) return d;
    d = locale.toDate(t, QLocale::ShortFormat);
    // A two-digit year read by the short format lands in the 1900s. For example, 1/2/26 reads as
    // 1926 and is moved to 2026, while 1/2/75 stays 1975.
    if (d.isValid()) return d.year() < 1950 ? d.addYears(100) : d;
    return QDate::fromString(t, Qt::ISODate);
}

void ReadAppearance(const IniFile& ini, const QString& component, TAppearance& a,
                    const QStringList& availableThemes, const QLocale& locale) {
    const QString sa = kAppearanceSection;
    const QString theme = ini.value(sa, "Theme", a.Theme);
    // A stored theme that is not in availableThemes, compared case-sensitively, leaves a.Theme as
    // the caller set it.
    if (availableThemes.contains(theme, Qt::CaseSensitive)) a.Theme = theme;
    a.XPStyles = IniReadBool(ini, sa, "XPStyles", a.XPStyles);
    a.MenuStyle = MenuStyleOf(ini.value(sa, "MenuStyle", "fmsAuto"));

    const QString p = ParamsSection(component);
    a.InfoColumnId = IniReadInt(ini, p, "InfoColumnId", 0);
    // Values outside 0..7 fall back to 0, matching the eight InfoColWidths slots. Negative widths
    // are raised to 0.
    if (a.InfoColumnId < 0 || a.InfoColumnId > 7) a.InfoColumnId = 0;
    for (int i = 0; i < 8; ++i) {
        a.InfoColWidths[i] = IniReadInt(ini, p, QString("InfoColWidths%1").arg(i), 0);
        if (a.InfoColWidths[i] < 0) a.InfoColWidths[i] = 0;
    }
    a.ActionsActivePage = IniReadInt(ini, p, "ActionsActivePage", 0);
    a.AllCategoriesShowAll = IniReadBool(ini, p, "AllCategoriesShowAll", true);
    // These three are folded to 0 or 1, so a stored 5 reads as 1.
    a.TagListStyle = IniReadInt(ini, p, "TagListStyle", 0) != 0 ? 1 : 0;
    a.SortAsc = IniReadBool(ini, p, "SortAsc", a.SortAsc);
    a.OldColumnToSort = IniReadInt(ini, p, "OldColumnToSort", a.OldColumnToSort) != 0 ? 1 : 0;
    a.ColumnToSort = IniReadInt(ini, p, "ColumnToSort", a.ColumnToSort) != 0 ? 1 : 0;
    a.TabShow = IniReadBool(ini, p, "TabShow", a.TabShow);
    a.AttachedWndList = IniReadBool(ini, p, "AttachedWndList", false);

    const QString ss = SearchInfoSection(component);
    TSearchInfo& s = a.Search;
    s.IsActive = IniReadBool(ini, ss, "IsActive", s.IsActive);
    s.Text = ini.value(ss, "Text", s.Text);
    s.WholeWords = IniReadBool(ini, ss, "WholeWords", s.WholeWords);
    s.CheckNames = IniReadBool(ini, ss, "CheckNames", s.CheckNames);
    s.CheckAltNames = IniReadBool(ini, ss, "CheckAltNames", s.CheckAltNames);
    s.CheckKeywords = IniReadBool(ini, ss, "CheckKeywords", s.CheckKeywords);
    s.CheckNotes = IniReadBool(ini, ss, "CheckNotes", s.CheckNotes);

    const QString fs = FilterInfoSection(component);
    TFilterState& f = a.Filter;
    f.ShowMatch = IniReadBool(ini, fs, "ShowMatch", f.ShowMatch);
    f.ShowNot = IniReadBool(ini, fs, "ShowNot", f.ShowNot);
    f.OnlyLastImported = IniReadBool(ini, fs, "OnlyLastImported", f.OnlyLastImported);
    f.OnlyPHANTOM = IniReadBool(ini, fs, "OnlyPHANTOM", f.OnlyPHANTOM);
    f.AlsoPHANTOM = IniReadBool(ini, fs, "AlsoPHANTOM", f.AlsoPHANTOM);
    // The commands never set both; a hand-edited file may.
    if (f.OnlyPHANTOM && f.AlsoPHANTOM) f.AlsoPHANTOM = false;
    // Without the key the caller's category list stays. An empty stored value goes through
    // ParseCommaText.
    if (ini.hasKey(fs, "CatList")) f.CatList = CatListFromText(ini.value(fs, "CatList"));
    f.IsStDate = IniReadBool(ini, fs, "IsStDate", f.IsStDate);
    // A date is read only when its flag is on. Text that does not parse keeps the date already in
    // f.
    if (f.IsStDate && ini.hasKey(fs, "StDate")) {
        const QDate d = IniDateFromText(ini.value(fs, "StDate"), locale);
        if (d.isValid()) f.StDate = d;
    }
    f.IsEndDate = IniReadBool(ini, fs, "IsEndDate", f.IsEndDate);
    if (f.IsEndDate && ini.hasKey(fs, "EndDate")) {
        const QDate d = IniDateFromText(ini.value(fs, "EndDate"), locale);
        if (d.isValid()) f.EndDate = d;
    }
    // A flag without a usable date would filter on nothing.
    if (f.IsStDate && !f.StDate.isValid()) f.IsStDate = false;
    if (f.IsEndDate && !f.EndDate.isValid()) f.IsEndDate = false;
}

// Writes every key ReadAppearance reads, under the same sections. A date key is written only while
// its flag is on. This matches reading, which looks at the date only when the flag is set.
void WriteAppearance(IniFile& ini, const QString& component, const TAppearance& a,
                     const QLocale& locale) {
    const QString sa = kAppearanceSection;
    ini.setValue(sa, "Theme", a.Theme);
    IniWriteBool(ini, sa, "XPStyles", a.XPStyles);
    ini.setValue(sa, "MenuStyle", MenuStyleText(a.MenuStyle));

    const QString p = ParamsSection(component);
    IniWriteInt(ini, p, "InfoColumnId", a.InfoColumnId);
    for (int i = 0; i < 8; ++i)
        IniWriteInt(ini, p, QString("InfoColWidths%1").arg(i), a.InfoColWidths[i]);
    IniWriteBool(ini, p, "SortAsc", a.SortAsc);
    IniWriteInt(ini, p, "OldColumnToSort", a.OldColumnToSort);
    IniWriteInt(ini, p, "ColumnToSort", a.ColumnToSort);
    IniWriteBool(ini, p, "AllCategoriesShowAll", a.AllCategoriesShowAll);
    IniWriteInt(ini, p, "ActionsActivePage", a.ActionsActivePage);
    IniWriteInt(ini, p, "TagListStyle", a.TagListStyle != 0 ? 1 : 0);
    IniWriteBool(ini, p, "TabShow", a.TabShow);
    IniWriteBool(ini, p, "AttachedWndList", a.AttachedWndList);

    const QString ss = SearchInfoSection(component);
    const TSearchInfo& s = a.Search;
    IniWriteBool(ini, ss, "IsActive", s.IsActive);
    ini.setValue(ss, "Text", s.Text);
    IniWriteBool(ini, ss, "WholeWords", s.WholeWords);
    IniWriteBool(ini, ss, "CheckNames", s.CheckNames);
    IniWriteBool(ini, ss, "CheckAltNames", s.CheckAltNames);
    IniWriteBool(ini, ss, "CheckKeywords", s.CheckKeywords);
    IniWriteBool(ini, ss, "CheckNotes", s.CheckNotes);

    const QString fs = FilterInfoSection(component);
    const TFilterState& f = a.Filter;
    IniWriteBool(ini, fs, "ShowMatch", f.ShowMatch);
    IniWriteBool(ini, fs, "ShowNot", f.ShowNot);
    IniWriteBool(ini, fs, "OnlyLastImported", f.OnlyLastImported);
    IniWriteBool(ini, fs, "OnlyPHANTOM", f.OnlyPHANTOM);
    IniWriteBool(ini, fs, "AlsoPHANTOM", f.AlsoPHANTOM);
    // Goes through CatListText so that a set of only the uncategorised entry survives the round
    // trip.
    ini.setValue(fs, "CatList", CatListText(f.CatList));
    IniWriteBool(ini, fs, "IsStDate", f.IsStDate);
    if (f.IsStDate) ini.setValue(fs, "StDate", IniDateText(f.StDate, locale));
    IniWriteBool(ini, fs, "IsEndDate", f.IsEndDate);
    if (f.IsEndDate) ini.setValue(fs, "EndDate", IniDateText(f.EndDate, locale));
}

}  // namespace pellmora
