#pragma once

#include <QDate>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QStringList>

#include "browser/RecordQuery.h"

namespace pellmora {

class IniFile;

// Section of the window placement and of the theme, XP-style and menu-style keys.
inline constexpr char kAppearanceSection[] = "Shell_Appearance";
// The main window's component name: the prefix of its placement keys and its sections.
inline constexpr char kMainWindowComponent[] = "frmMain";

QString ParamsSection(const QString& component);      // "Params_frmMain"
QString SearchInfoSection(const QString& component);  // "Params_frmMain_SearchInfo"
QString FilterInfoSection(const QString& component);  // "Params_frmMain_FilterInfo"

// Flat-menu styles of the Style toolbar's "Menu style" combo.
enum MenuStyle { fmsAuto = 0, fmsEnable = 1, fmsDisable = 2 };
QString MenuStyleText(int style);
int MenuStyleOf(const QString& text);  // anything unknown is fmsAuto

// Where and how the main window stands; the size is the client size.
struct TWindowPlacement {
    enum State { Normal, Maximized, Minimized };
    int Left = 0;
    int Top = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    State WindowState = Normal;
};

// Missing or unreadable keys keep the values of current.
TWindowPlacement ReadWindowPlacement(const IniFile& ini, const QString& component,
                                     const TWindowPlacement& current);
void WriteWindowPlacement(IniFile& ini, const QString& component, const TWindowPlacement& p);

// What the appearance sections hold: the theme and menu style, the list's view
// state, the action and tag panels' views, and the filter and search settings.
struct TAppearance {
    QString Theme;
    bool XPStyles = true;
    int MenuStyle = fmsAuto;
    int InfoColumnId = 0;
    int InfoColWidths[8] = {};
    bool SortAsc = true;
    int OldColumnToSort = 0;
    int ColumnToSort = 0;
    bool AllCategoriesShowAll = true;
    int ActionsActivePage = 0;
    int TagListStyle = 0;  // 1: the tag panel shows icons, 0: a list
    bool TabShow = false;  // the panels are hidden by "Toogle all"
    bool AttachedWndList = false;
    TSearchInfo Search;
    TFilterState Filter;
};

// Reads the appearance over state. Keys with a fixed default (menu style, Info mode and
// widths, action page, show-all scope, tag view, attached window list) fall back to it
// when missing; every other missing key keeps the value in state. A theme is taken only
// when it is exactly one of availableThemes.
void ReadAppearance(const IniFile& ini, const QString& component, TAppearance& state,
                    const QStringList& availableThemes, const QLocale& locale = QLocale());
void WriteAppearance(IniFile& ini, const QString& component, const TAppearance& state,
                     const QLocale& locale = QLocale());

// The category set's stored form: comma-delimited text (see CommaText) in double quotes.
QString CatListText(const QStringList& catList);
QStringList CatListFromText(const QString& text);
// Comma-delimited text back into its entries: quoted entries may hold commas and
// doubled quotes; unquoted entries end at a comma.
QStringList ParseCommaText(const QString& text);

// Dates of the filter section: the user's short date format, always with a four-digit
// year so that a round trip keeps the century. Reading also takes the plain short
// format and ISO dates; anything else gives an invalid date.
QString IniDateText(const QDate& date, const QLocale& locale = QLocale());
QDate IniDateFromText(const QString& text, const QLocale& locale = QLocale());

}  // namespace pellmora
