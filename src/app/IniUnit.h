#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/AppPaths.h"

namespace pellmora {

class IniFile;
struct IniSetting;

// Font style set of the main list font.
enum FontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

QString FontStyleToText(int styles);
int TextToFontStyle(const QString& text);

// The program's string scrambler (byte by byte with a nine-digit key).
QByteArray Scramble(const QByteArray& text);
QByteArray Unscramble(const QByteArray& text);

// Every setting of the program, read once from the configuration file.
class TIniConfig {
public:
    // paths: folder defaults; systemUserAgent: the desktop's own web user agent (empty on Linux).
    TIniConfig(const QString& fileName, const AppPaths& paths,
               const QString& systemUserAgent = QString());

    QString FileName() const { return fileName_; }

    void Load();
    void Save();
    void ResetToDefaults();

    // Folder defaults (never change after construction).
    QString DefDBBackupFolder() const { return defBackup_; }
    QString DefSheetTemplatesFolder() const { return defSheets_; }
    QString DefWorkSpacesFolder() const { return defWorkSpaces_; }
    QString DefLanguagesFolder() const { return defLanguages_; }
    QString SystemUserAgent() const { return systemUserAgent_; }

    // The settings; their keys, defaults and rules are in IniSettings.cpp.
    // Shell_General
    bool AutoSaveAppearance;
    bool ShowFloatBar;
    bool UseTray;
    bool MinToTray;
    bool CloseToTray;
    bool PreviewAutoPlay;
    bool PreviewAutoOpen;
    bool InclAppearanceInfoInWorkLayaut;
    bool GuideAtStartup;
    int DblClickAction;
    int PreviewDelay;
    bool NewWndMaximize;
    QString LangFile;
    int FloatBarTransparency;
    bool HandCursorInList;
    int TimeFormatStyle;
    // DataSource
    QString ConnStr;
    // Shell_WorkSpaceAugs
    QStringList Augments;
    // Import
    int ImportSens;
    QString DefMediaTypes;
    bool AutoCalcAdaptiveCrc;
    QString ImportCategory;
    bool LocalNetInfoRetrieveQuestion;
    // Folders
    QString DBBackupFolder;
    QString SheetTemplatesFolder;
    QString WorkSpacesFolder;
    QString LanguagesFolder;
    // InfoSheet
    QString InfoSheetDefCharset;
    QString InfoSheetDefTemplate;
    // Recheck
    QString Recheck_BrokenLinksDirs;
    // Fonts
    QString List_Font_Name;
    int List_Font_Color;
    int List_Font_Size;
    int List_Font_Style;
    // DevCenter
    QString DevCenterLang;
    // Connection
    bool InetCustomUserAgent;
    QString InetUserAgent;
    int InetAccessType;
    QString InetProxy;
    QString InetProxyBypass;
    // Params_frmMain: 0 the tag panel in list view, 1 in small icons
    int TagListStyle;

    static const char* const kDefaultConnStr;

private:
    QVariant defaultOf(const IniSetting& setting) const;
    void read(const IniFile& ini, const IniSetting& setting);
    void write(IniFile& ini, const IniSetting& setting) const;

    QString fileName_;
    QString defBackup_, defSheets_, defWorkSpaces_, defLanguages_;
    QString systemUserAgent_;
};

}  // namespace pellmora
