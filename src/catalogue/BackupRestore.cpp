/*
 * Backs up and restores the open catalogue through the backup folder. Backup asks first and
 * creates the folder. For a server catalogue it writes a catalogue file through
 * BackupServerCatalogue. Otherwise it snapshots the open file into the folder under the same file
 * name, with the connection open. Restore refuses server catalogues, asks, closes the connection,
 * takes a guard on the file, and copies the backup over the file. After a copy it opens the
 * catalogue again through the lifecycle. On every failure the old connection is reopened and true
 * is returned.
 */
#include "catalogue/BackupRestore.h"

#include <QDir>
#include <QFileInfo>

#include "app/AppInfo.h"
#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/DataUnit.h"
#include "catalogue/ServerBackup.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

QString backupPath(const TIniConfig& config, const QString& catalogue) {
    // Only the file name is kept: /data/cat.db backs up to <folder>/cat.db, so each backup
    // replaces the one before.
    return QDir(config.DBBackupFolder).filePath(QFileInfo(catalogue).fileName());
}

// Failure is only logged; the caller goes on, and the user sees only the message about the backup
// or restore itself.
void reopen(TDbConnection& conn) {
    try {
        conn.Open();
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Cannot reopen the catalogue:" << e.text();
    }
}

}  // namespace

void BackupDatabase(TIniConfig& config, TMainDataModule& dm, Prompter& prompter,
                    const std::function<bool(qint64, qint64)>& progress) {
    if (prompter.message("Old backup will be erazed.\rStill want to backup database?", kAppTitle,
                         MsgIcon::Question, MsgButtons::YesNo) != Answer::Yes)
        return;
    TDbConnection& conn = dm.MainADOConnection;
    // mkpath also creates any missing parent folders.
    QDir().mkpath(config.DBBackupFolder);
    if (conn.IsServer()) {
        // A file the file engine opens: it restores anywhere, or moves back with
        // catalogue import.
        const QString target = QDir(config.DBBackupFolder).filePath(ServerBackupFileName(conn));
        QString why;
        if (BackupServerCatalogue(conn, target, progress, &why)) {
            prompter.message("Database backup complete.", "Backup...", MsgIcon::Information);
        } else {
            qCWarning(lcCatalogue) << "Backup of the server catalogue failed:" << why;
            prompter.message("Can't backup database.\r" + why, QString(), MsgIcon::Error);
        }
        return;
    }
    const QString file = GetDataSource(conn.ConnectionString());
    // Checks both that the connection string names a file and that the file exists.
    if (file.isEmpty() || !fileExists(file)) {
        prompter.message("Can't determine database file, backup is not comleted.", QString(),
                         MsgIcon::Error);
        reopen(conn);
        return;
    }
    // The catalogue stays open: the copy is made under a read transaction, so
    // another program's writes wait for it and the backup is one consistent state.
    reopen(conn);
    try {
        // What a backup killed half-way left in the folder goes first.
        sweepLeftovers(config.DBBackupFolder, QFileInfo(file).fileName());
        conn.SnapshotTo(backupPath(config, file));
        prompter.message("Database backup complete.", "Backup...", MsgIcon::Information);
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Backup failed:" << e.text();
        prompter.message("Can't backup database.", QString(), MsgIcon::Error);
    }
}

bool RestoreDatabase(TIniConfig& config, TMainDataModule& dm, TCatalogueLifecycle& lifecycle,
                     Prompter& prompter) {
    // Returns true: the server catalogue stays open and unchanged.
    if (dm.MainADOConnection.IsServer()) {
        prompter.message(
            "The Database is kept on a PostgreSQL server, which is not replaced by a backup "
            "file; nothing was changed. Open the backup with \"Database selection...\", or "
            "move its records onto the server with the catalogue import.",
            "Restore...", MsgIcon::Information);
        return true;
    }
    if (prompter.message("Current database state will be lost!\rStill want to restore database?",
                         kAppTitle, MsgIcon::Question, MsgButtons::YesNo) != Answer::Yes)
        return true;
    TDbConnection& conn = dm.MainADOConnection;
    const QString file = GetDataSource(conn.ConnectionString());
    if (file.isEmpty()) {
        prompter.message("Can't determine database file, restore is not comleted.", QString(),
                         MsgIcon::Error);
    } else if (!fileExists(backupPath(config, file))) {
        prompter.message("There is nothing to restore.", QString(), MsgIcon::Error);
    } else {
        // Closed first, so that this program's own connection does not hold the file during the
        // guard and the copy.
        conn.Close();
        bool copied = false;
        {
            // Replacing the file under another program would lose what it writes.
            const TDbFileGuard guard(file);
            if (!guard.Acquired()) {
                qCWarning(lcCatalogue) << "Restore refused: the catalogue is in use";
                prompter.message(
                    "The Database is in use by another program, it was not restored.\r\n"
                    "Close other programs working with Database and try again.",
                    "Error...", MsgIcon::Warning);
                reopen(conn);
                return true;
            }
            QString why;
            copied = copyFileAtomic(backupPath(config, file), file, false, &why);
            if (!copied) qCWarning(lcCatalogue) << "Restore failed:" << why;
        }
        if (copied) {
            prompter.message("Database restored.", "Backup...", MsgIcon::Information);
            // The lifecycle's result becomes this function's: false when no catalogue could be
            // opened.
            return lifecycle.OpenCatalogue(0);
        }
        prompter.message("Can't restore database.", QString(), MsgIcon::Error);
    }
    // Reached when no copy was made: the same file is opened again.
    reopen(conn);
    return true;
}

}  // namespace pellmora
