#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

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
    // False when the file could not be written (nothing is written then). Windows
    // save through SaveConfiguration (app/ConfigSave.h), which tells the user.
    [[nodiscard]] bool Save();
    void ResetToDefaults();

    // A catalogue named on the command line: ConnStr for this run only. Loading
    // keeps it, saving writes the configured connection string in its place.
    void UseCatalogueForThisRun(const QString& connStr);
    // The user chose the catalogue in use: ConnStr is saved again from now on.
    void KeepChosenCatalogue() { runOnlyConnStr_.reset(); }
    bool HasCatalogueForThisRun() const { return runOnlyConnStr_.has_value(); }

    // Set once the user has been told that the file cannot be written.
    bool SaveFailureTold = false;

    // Folder defaults (never change after construction).
    QString DefDBBackupFolder() const { return defBackup_; }
    QString DefSheetTemplatesFolder() const { return defSheets_; }
    QString SharedSheetTemplatesFolder() const { return sharedSheets_; }
    QString DefWorkSpacesFolder() const { return defWorkSpaces_; }
    QString DefLanguagesFolder() const { return defLanguages_; }
    QString SharedLanguagesFolder() const { return sharedLanguages_; }
    QString SharedAugmentsFolder() const { return sharedAugments_; }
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
    QString HomeSite;     // the project's home site, ends with "/"
    QString AuthorEMail;  // where the e-mail links write to
    // Connection
    bool InetCustomUserAgent;
    QString InetUserAgent;
    int InetAccessType;
    QString InetProxy;
    QString InetProxyBypass;
    int InetTimeLimit;  // seconds a whole download may take
    int InetMaxSizeKB;  // a larger answer is dropped
    // WebGather: the film databases the record window searches
    QString GatherImdbAddress;
    QString GatherKinoPoiskAddress;
    // An FTP server's TLS certificate that cannot be verified is taken all the same.
    bool FtpAcceptUnverifiedCertificates;
    // No FTP login without TLS: a server that offers none gets no password.
    bool FtpRequireTls;
    // Params_frmMain: 0 the tag panel in list view, 1 in small icons
    int TagListStyle;

    static const char* const kDefaultConnStr;

private:
    QVariant defaultOf(const IniSetting& setting) const;
    void read(const IniFile& ini, const IniSetting& setting);
    void write(IniFile& ini, const IniSetting& setting) const;
    void setRunOnlyCatalogueAside();

    QString fileName_;
    QString defBackup_, defSheets_, sharedSheets_, defWorkSpaces_, defLanguages_;
    QString sharedLanguages_, sharedAugments_;
    QString systemUserAgent_;
    std::optional<QString> runOnlyConnStr_;
    QString configuredConnStr_;  // what the file keeps while runOnlyConnStr_ is used
};

}  // namespace pellmora
