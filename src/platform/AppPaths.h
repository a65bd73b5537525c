#pragma once

#include <QString>

namespace pellmora {

// Decides once where the program's own files live: beside the executable for a
// portable copy (its folder is writable), else in the user's XDG folders.
class AppPaths {
public:
    // programDir: folder of the running executable; exeName: its file name.
    // configDir/dataDir: used only when programDir is not writable.
    AppPaths(const QString& programDir, const QString& exeName, const QString& configDir,
             const QString& dataDir);

    // For the running process.
    static AppPaths forApplication();
    // Everything under one folder (tests, portable copies).
    static AppPaths portable(const QString& dir, const QString& exeName = "pellmora");

    bool isPortable() const { return portable_; }
    QString programDir() const { return programDir_; }  // with trailing separator
    QString exeName() const { return exeName_; }

    // Folder holding the configuration and tips (trailing separator).
    QString configDir() const { return configDir_; }
    // Folder holding templates, languages, workspaces, backups (trailing separator).
    QString dataDir() const { return dataDir_; }

    QString configFile() const;  // <exe>.ini
    QString tipsFile() const;    // <exe>.tips
    // Folder of the read-only files shipped with the program (trailing separator):
    // the program folder itself, or share/pellmora/ of an installed copy.
    QString resourceDir() const { return resourceDir_; }
    // The shipped template catalogue.
    QString templateCatalogue() const;
    QString defaultNewCatalogue() const;  // Database.pmc

    QString defaultBackupFolder() const { return dataDir_ + "DBBackup/"; }
    QString defaultSheetTemplatesFolder() const { return dataDir_ + "SheetTemplates/"; }
    // The sheet templates shipped with the program, offered after the user's own.
    QString sharedSheetTemplatesFolder() const { return resourceDir_ + "SheetTemplates/"; }
    QString defaultWorkSpacesFolder() const { return dataDir_ + "WorkSpaces/"; }
    QString defaultLanguagesFolder() const { return dataDir_ + "Languages/"; }
    // The language files shipped with the program, offered after the user's own.
    QString sharedLanguagesFolder() const { return resourceDir_ + "Languages/"; }
    // The augments shipped with the program.
    QString sharedAugmentsFolder() const { return augmentsDir_; }

private:
    QString programDir_;
    QString exeName_;
    QString configDir_;
    QString dataDir_;
    QString resourceDir_;
    QString augmentsDir_;
    bool portable_ = true;
};

}  // namespace pellmora
