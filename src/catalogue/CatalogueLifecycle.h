#pragma once

#include <QString>

namespace pellmora {

class AppPaths;
class EDbError;
class Prompter;
class TCatalogueDialogs;
class TDbConnection;
class TIniConfig;
class TMainDataModule;

QString BuildJetConnectionString(const QString& path);
QString GetDataSource(const QString& connStr);
QString SetDataSource(const QString& connStr, const QString& path);
// A file catalogue's connection string at path from the one in use: a server's
// items mean nothing to a file, so a server's string is replaced whole.
QString FileConnectionString(const QString& connStr, const QString& path);

// Removes the master journals ("<catalogue>-mj<hex>") that a commit spanning
// several files left beside the open catalogue when it was killed, unless a
// journal still names one. Call it once the catalogue has been read, so that the
// engine has rolled back what such a commit left. Returns how many went.
int RemoveStaleMasterJournals(TDbConnection& conn);

// The project's home site, named in the newer-version warning and the tutorial link.
extern const char* const kHomeSite;

// Process-wide state of the open catalogue.
struct CatalogueSession {
    QString currentPassword;  // in memory only
    int promptCount = 0;      // showings of the password prompt in this run
};

// Opening, creating, upgrading the catalogue and changing its password.
class TCatalogueLifecycle {
public:
    TCatalogueLifecycle(const AppPaths& paths, TIniConfig& config, TMainDataModule& dm,
                        Prompter& prompter, TCatalogueDialogs& dialogs, CatalogueSession& session);

    // mode 0: the configured catalogue; otherwise let the user choose first.
    // cancellable: the open catalogue is opened again when the user cancels the choice.
    bool OpenCatalogue(int mode, bool cancellable = false);
    bool CreateCatalogueFromTemplate(const QString& target, bool failIfExists);
    bool UpgradeCatalogue(const QString& message, int oldVersion);

    // The password prompt; counts its showings and locks every fourth one.
    // wrongPassword: the text entered before was refused. Returns the prompt's answer.
    int AskCataloguePasswordKind(QString* text, bool wrongPassword);

    enum SetPasswordResult {
        SetPasswordDone = 0,
        SetPasswordNoExclusive = 1,
        SetPasswordRefused = 2,
        SetPasswordOnServer = 3  // a server catalogue has no catalogue password
    };
    // Empty password: remove the protection. Result: SetPasswordResult.
    int SetCataloguePassword(const QString& newPassword);

    // True when the catalogue could not be reopened after a password change.
    bool ReopenFailed() const { return reopenFailed_; }

private:
    enum class Upgrade {
        Done,     // the new catalogue took the old one's place
        OldKept,  // the old file could not be copied aside: it stays as it is
        InUse,    // another program has the catalogue; the user was told
        Failed    // no new catalogue; the old one stays in place
    };
    Upgrade upgrade(const QString& message, int oldVersion);
    bool tryOpen(bool& passwordNeeded);
    // Tells the user why a catalogue that exists cannot be used now.
    void tellCannotUse(const EDbError& e);
    void sweepAfterOpening();
    void keepServerPasswordInMemory();
    // Brings the open catalogue's storage up to date when it can have the file alone.
    // False when a conversion or compaction failed: the file is then left as it was.
    bool updateStorage();
    // False, the catalogue closed and the user told, when a newer build stored it in a
    // layout this one does not know.
    bool refuseNewerLayout();

    const AppPaths& paths_;
    TIniConfig& config_;
    TMainDataModule& dm_;
    Prompter& prompter_;
    TCatalogueDialogs& dialogs_;
    CatalogueSession& session_;
    bool reopenFailed_ = false;
};

}  // namespace pellmora

namespace pellmora {

// "&OK" of the set-password dialog: both entries equal, not empty, and free of
// the characters that delimit a password.
bool PasswordEntryAcceptable(const QString& first, const QString& second);

// Runs "&OK" of the set-password dialog and shows its messages; the result
// says how the dialog ends: 0 closes with success, 1 stays open, 2 closes cancelled.
// Why a server catalogue has no catalogue password of its own.
QString ServerPasswordNote();

int SetPasswordFromDialog(TCatalogueLifecycle& lifecycle, Prompter& prompter,
                          const QString& password);

// "Clear password" with its messages.
void ClearCataloguePassword(TCatalogueLifecycle& lifecycle, Prompter& prompter);

}  // namespace pellmora
