#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/AppPaths.h"

namespace pellmora {

class Prompter;
class TIniConfig;
class TCatalogueLifecycle;

// What the catalogue selection dialog does, apart from its widgets.
class TDBSelectLogic {
public:
    enum Choice {
        NoChoice = 0,
        NewCatalogue = 1,
        ExistingCatalogue = 2,
        BackupCatalogue = 3,
        ServerCatalogue = 4  // a catalogue on a PostgreSQL server, named by its fields
    };
    enum ApplyResult { Applied, Failed, Incomplete };

    TDBSelectLogic(const AppPaths& paths, TIniConfig& config, TCatalogueLifecycle& lifecycle,
                   Prompter& prompter, int mode);

    int Mode() const { return mode_; }

    // On showing: location 0, the configured connection string, the backup list.
    void Show();
    // Called for each backup found while Show lists the backup folder.
    std::function<void()> OnBusy;

    // Location choices of a new catalogue (0 program folder, 1 documents, 2 documents/Pellmora).
    static QStringList LocationNames();
    QString LocationPath(int index) const;
    void SetLocation(int index);
    int Location() const { return location_; }

    Choice CurrentChoice() const { return choice_; }
    void SetChoice(Choice c) { choice_ = c; }

    bool Advanced() const { return advanced_; }
    void SetAdvanced(bool on) { advanced_ = on; }

    // Choice 1: the new catalogue's path.
    QString NewPath() const { return newPath_; }
    void SetNewPath(const QString& path) {
        newPath_ = path;
        newPathConfirmed_ = false;
    }
    // A path picked in the save dialog (which asked before overwriting); adds ".pmc".
    void BrowseNewPath(const QString& picked);

    // Choice 2: the working connection string and the text of its field.
    QString WorkingConnStr() const { return workingConnStr_; }
    void SetWorkingConnStr(const QString& s) { workingConnStr_ = s; }
    QString ExistingField() const;
    void BrowseExisting(const QString& picked);
    // The working connection string names a catalogue server.
    bool WorkingIsServer() const;
    // "Test": connects to the server and tells what its database holds.
    void TestServer();

    // Choice 4: the server's fields, read from and written into the working
    // connection string (its other items, such as sslmode, are kept).
    struct ServerFields {
        QString host, port, database, user;
    };
    ServerFields WorkingServerFields() const;
    void SetServerFields(const ServerFields& fields);

    // Choice 3.
    QStringList Backups() const { return backups_; }
    int SelectedBackup() const { return selectedBackup_; }
    void SetSelectedBackup(int i) { selectedBackup_ = i; }
    QString RestoredPath() const { return restoredPath_; }
    // Copies the selected backup to target (the restore dialog asked before
    // overwriting) and shows the result.
    bool Restore(const QString& target);

    bool ChoiceComplete() const;
    ApplyResult Apply();

private:
    const AppPaths paths_;
    TIniConfig& config_;
    TCatalogueLifecycle& lifecycle_;
    Prompter& prompter_;
    int mode_;
    Choice choice_ = NoChoice;
    bool advanced_ = false;
    int location_ = -1;
    QString newPath_;
    bool newPathConfirmed_ = false;
    QString workingConnStr_;
    QStringList backups_;
    int selectedBackup_ = -1;
    QString restoredPath_;
};

}  // namespace pellmora
