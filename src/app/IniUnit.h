#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/AppPaths.h"

namespace pellmora {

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

    // Shell_General
    bool AutoSaveAppearance = true;
    bool ShowFloatBar = true;
    bool UseTray = true;
    bool MinToTray = false;
    bool CloseToTray = false;
    bool PreviewAutoPlay = true;
    bool PreviewAutoOpen = true;
    bool InclAppearanceInfoInWorkLayaut = false;
    bool GuideAtStartup = true;
    int DblClickAction = 1;
    int PreviewDelay = 2000;
    bool NewWndMaximize = true;
    QString LangFile;
    int FloatBarTransparency = 77;
    bool HandCursorInList = false;
    int TimeFormatStyle = 0;
    // DataSource
    QString ConnStr;
    // Shell_WorkSpaceAugs
    QStringList Augments;
    // Import
    int ImportSens = 2;
    QString DefMediaTypes;
    bool AutoCalcAdaptiveCrc = true;
    QString ImportCategory;
    bool LocalNetInfoRetrieveQuestion = true;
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
    int List_Font_Color = 0;
    int List_Font_Size = 8;
    int List_Font_Style = 0;
    // DevCenter
    QString DevCenterLang;
    // Connection
    bool InetCustomUserAgent = false;
    QString InetUserAgent;
    int InetAccessType = 1;
    QString InetProxy;
    QString InetProxyBypass;

    static const char* const kDefaultConnStr;

private:
    QString fileName_;
    QString defBackup_, defSheets_, defWorkSpaces_, defLanguages_;
    QString systemUserAgent_;
};

}  // namespace pellmora
