/*
 * Backs a catalogue selection dialog, where the user creates a new catalogue at a listed location
 * or a chosen path, opens an existing file or a PostgreSQL server, or restores a backup. choice_
 * records which of these is active. Show must come first: it sets location 0, copies the
 * configured connection string into workingConnStr_ and lists the backups. The Set, Browse,
 * Restore and server-field methods change only this working state, and Apply alone writes
 * config_.ConnStr, after checking ChoiceComplete and any new file. Messages go through the
 * prompter.
 */
#include "catalogue/DBSelectLogic.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "app/AppInfo.h"
#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/DbEngine.h"
#include "platform/AppPaths.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"

namespace pellmora {

// newPath_ starts at the same default path as location 0.
TDBSelectLogic::TDBSelectLogic(const AppPaths& paths, TIniConfig& config,
                               TCatalogueLifecycle& lifecycle, Prompter& prompter, int mode)
    : paths_(paths),
      config_(config),
      lifecycle_(lifecycle),
      prompter_(prompter),
      mode_(mode),
      newPath_(paths.defaultNewCatalogue()) {}

// The names follow the index order of LocationPath.
QStringList TDBSelectLogic::LocationNames() {
    return {"Create Database in program directory", "Create Database in My Documents",
            "Create Database in My Documents\\Pellmora"};
}

// An out-of-range index gives an empty path.
QString TDBSelectLogic::LocationPath(int index) const {
    switch (index) {
        case 0:
            return paths_.defaultNewCatalogue();
        case 1:
            return documentsFolder() + "/Database.pmc";
        case 2:
            return documentsFolder() + "/Pellmora/Database.pmc";
        default:
            return QString();
    }
}

void TDBSelectLogic::SetLocation(int index) {
    location_ = index;
    SetNewPath(LocationPath(index));
}

// The working string is a copy, so edits leave the configuration untouched until Apply.
void TDBSelectLogic::Show() {
    SetLocation(0);
    workingConnStr_ = config_.ConnStr;
    backups_.clear();
    QDir dir(config_.DBBackupFolder);
    // Lists only *.pmc files in the backup folder itself, hidden ones included, without descending
    // into subfolders.
    QDirIterator it(dir.path(), {"*.pmc"}, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        backups_ << it.fileName();
        // Called once per file found, when set, so a window can stay responsive during a long
        // listing.
        if (OnBusy) OnBusy();
    }
    backups_.sort(Qt::CaseInsensitive);
    // Defaults to the first backup, then moves to the backup whose name matches the current
    // catalogue's file name. An empty current name matches nothing.
    selectedBackup_ = backups_.isEmpty() ? -1 : 0;
    const QString current = QFileInfo(GetDataSource(config_.ConnStr)).fileName();
    for (int i = 0; i < backups_.size(); ++i)
        if (!current.isEmpty() && backups_[i] == current) selectedBackup_ = i;
    // Mode 0 starts with no choice made; any other mode preselects the kind of the current
    // catalogue.
    choice_ = mode_ == 0 ? NoChoice : WorkingIsServer() ? ServerCatalogue : ExistingCatalogue;
}

// An empty pick means the dialog was cancelled. A name without a suffix gets ".pmc", so "films"
// becomes "films.pmc". The path counts as confirmed because the save dialog already asked about
// overwriting.
void TDBSelectLogic::BrowseNewPath(const QString& picked) {
    if (picked.isEmpty()) return;
    QString path = picked;
    if (QFileInfo(path).suffix().isEmpty()) path += ".pmc";
    newPath_ = path;
    newPathConfirmed_ = true;
    choice_ = NewCatalogue;
}

QString TDBSelectLogic::ExistingField() const {
    // A server has no file to show: its fields show it, and its string only in the
    // connection string's own field.
    if (advanced_) return workingConnStr_;
    return WorkingIsServer() ? QString() : GetDataSource(workingConnStr_);
}

bool TDBSelectLogic::WorkingIsServer() const { return IsServerConnectionString(workingConnStr_); }

namespace {

// The order matches the into and values arrays in the two server-field methods.
const char* const kServerKeys[] = {"Host", "Port", "Database", "User ID"};

}  // namespace

TDBSelectLogic::ServerFields TDBSelectLogic::WorkingServerFields() const {
    ServerFields f;
    if (!WorkingIsServer()) return f;
    // Index-aligned with kServerKeys. Keys match case-insensitively, and a key repeated in the
    // string ends with its last value.
    QString* into[] = {&f.host, &f.port, &f.database, &f.user};
    for (const ConnectionItem& item : SplitConnectionString(workingConnStr_))
        for (int i = 0; i < 4; ++i)
            if (item.key.compare(kServerKeys[i], Qt::CaseInsensitive) == 0) *into[i] = item.value;
    return f;
}

// Rebuilds the string as Provider first, then each non-empty field among the four, then any other
// items. A blank port gives no Port item at all.
void TDBSelectLogic::SetServerFields(const ServerFields& fields) {
    const QString values[] = {fields.host.trimmed(), fields.port.trimmed(),
                              fields.database.trimmed(), fields.user.trimmed()};
    QStringList items{"Provider=PostgreSQL"};
    for (int i = 0; i < 4; ++i)
        if (!values[i].isEmpty())
            items << QString(kServerKeys[i]) + "=" + QuoteConnectionValue(values[i]);
    // Items beyond the four (sslmode, a service, a typed password) stay as they were.
    if (WorkingIsServer())
        for (const ConnectionItem& item : SplitConnectionString(workingConnStr_)) {
            bool known = item.key.compare("Provider", Qt::CaseInsensitive) == 0;
            for (const char* k : kServerKeys)
                known = known || item.key.compare(k, Qt::CaseInsensitive) == 0;
            // Other items keep their raw text as typed; blank items are dropped.
            if (!known && !item.raw.trimmed().isEmpty()) items << item.raw.trimmed();
        }
    workingConnStr_ = items.join(';');
    choice_ = ServerCatalogue;
}

void TDBSelectLogic::TestServer() {
    const char* caption = "Test...";
    if (!WorkingIsServer()) {
        prompter_.message(
            "Type a connection string of a PostgreSQL server, such as "
            "\"Provider=PostgreSQL;Host=nas;Port=5432;Database=films;User ID=anna\".",
            caption, MsgIcon::Information);
        return;
    }
    try {
        // Connects and classifies the database, and each of the three kinds gets its own message.
        // A failure to connect arrives as EDbError.
        const ServerCatalogueProbe p = ProbeServerCatalogue(workingConnStr_);
        switch (p.kind) {
            case ServerCatalogueProbe::Empty:
                prompter_.message(
                    "Connected. The database is empty: a new catalogue is set up in it when it "
                    "is used.",
                    caption, MsgIcon::Information);
                break;
            case ServerCatalogueProbe::Catalogue:
                prompter_.message(
                    QString("Connected. The database holds a catalogue of version x%1.")
                        .arg(p.version),
                    caption, MsgIcon::Information);
                break;
            case ServerCatalogueProbe::OtherTables:
                // At most the first five table names are listed.
                prompter_.message("Connected, but the database holds other tables (" +
                                      p.tables.mid(0, 5).join(", ") +
                                      ") and can't be used for a catalogue.",
                                  caption, MsgIcon::Warning);
                break;
        }
    } catch (const EDbError& e) {
        prompter_.message("Can't connect:\r\n" + e.text(), caption, MsgIcon::Error);
    }
}

// An empty pick means cancelled, and the working state is kept.
void TDBSelectLogic::BrowseExisting(const QString& picked) {
    if (picked.isEmpty()) return;
    workingConnStr_ = FileConnectionString(workingConnStr_, picked);
    choice_ = ExistingCatalogue;
}

bool TDBSelectLogic::Restore(const QString& target) {
    // Needs a selected backup within range and a target.
    if (selectedBackup_ < 0 || selectedBackup_ >= backups_.size() || target.isEmpty()) return false;
    const QString source = QDir(config_.DBBackupFolder).filePath(backups_[selectedBackup_]);
    // Compared by full path, so a backup is never copied onto itself.
    if (fullPath(source) == fullPath(target)) {
        prompter_.message("Can't restore database.", QString(), MsgIcon::Error);
        return false;
    }
    // A catalogue that another program has open is never replaced under it.
    const TDbFileGuard guard(target);
    // The guard is held through the copy and released on return.
    if (!guard.Acquired()) {
        prompter_.message(
            "The Database is in use by another program, it was not restored.\r\n"
            "Close other programs working with Database and try again.",
            "Error...", MsgIcon::Warning);
        return false;
    }
    QString why;
    if (copyFileAtomic(source, target, false, &why)) {
        prompter_.message("Database restored.\r\nPress Apply to use restored Database.",
                          "Backup...", MsgIcon::Information);
        // Setting restoredPath_ is what makes the BackupCatalogue choice complete.
        restoredPath_ = fullPath(target);
        choice_ = BackupCatalogue;
        return true;
    }
    qCWarning(lcCatalogue) << "Restoring" << source << "failed:" << why;
    prompter_.message("Can't restore database.", QString(), MsgIcon::Error);
    return false;
}

bool TDBSelectLogic::ChoiceComplete() const {
    switch (choice_) {
        case NewCatalogue:
            // Advanced mode needs a typed path; otherwise a location must be picked.
            return advanced_ ? !newPath_.isEmpty() : location_ >= 0;
        case ExistingCatalogue:
            // A file must exist, but a server string is accepted without connecting.
            return WorkingIsServer() || fileExists(GetDataSource(workingConnStr_));
        case ServerCatalogue:
            return WorkingIsServer();
        case BackupCatalogue:
            return !restoredPath_.isEmpty();
        default:
            return false;
    }
}

TDBSelectLogic::ApplyResult TDBSelectLogic::Apply() {
    // Other choices use the working connection string.
    if (!ChoiceComplete()) return Incomplete;
    // A line break would end the configuration line and start another key.
    const QString chosen = choice_ == NewCatalogue      ? newPath_
                           : choice_ == BackupCatalogue ? restoredPath_
                                                        : workingConnStr_;
    if (chosen.contains('\n') || chosen.contains('\r')) {
        prompter_.message("A Database path or connection string can't contain a line break.",
                          "Error...", MsgIcon::Error);
        return Failed;
    }
    switch (choice_) {
        case NewCatalogue: {
            const QString target = fullPath(newPath_);
            // An existing file is never replaced without the user's word: the save
            // dialog asked; a location choice asks here.
            if (QFileInfo::exists(target) && !newPathConfirmed_) {
                const Answer a = prompter_.message(
                    "File \"" + target + "\" already exists.\r\n" +
                        "Do you want to use it instead of creating a new Database?",
                    kAppTitle, MsgIcon::Question, MsgButtons::YesNo);
                // Yes uses the existing file as it is, and nothing is created.
                if (a != Answer::Yes) return Failed;
                config_.ConnStr = FileConnectionString(config_.ConnStr, target);
                return Applied;
            }
            if (!lifecycle_.CreateCatalogueFromTemplate(target, false)) {
                prompter_.message("Could not create Database!", "Error...", MsgIcon::Error);
                return Failed;
            }
            config_.ConnStr = FileConnectionString(config_.ConnStr, target);
            return Applied;
        }
        case ExistingCatalogue:
        case ServerCatalogue:
            // The working string is taken as it stands, whether it names a file or a server.
            config_.ConnStr = workingConnStr_;
            return Applied;
        case BackupCatalogue:
            config_.ConnStr = FileConnectionString(config_.ConnStr, restoredPath_);
            return Applied;
        // NoChoice never gets here, because ChoiceComplete already returned false for it.
        default:
            return Incomplete;
    }
}

}  // namespace pellmora
