#include "catalogue/CatalogueLifecycle.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>

#include "app/ConfigSave.h"
#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "catalogue/CatalogueDialogs.h"
#include "catalogue/CatalogueStorage.h"
#include "catalogue/CatalogueVolumes.h"
#include "catalogue/ChangeLog.h"
#include "catalogue/DataUnit.h"
#include "catalogue/PasswordItems.h"
#include "platform/AppPaths.h"
#include "platform/FileUtils.h"
#include "platform/Logging.h"

namespace pellmora {

const char* const kHomeSite = "https://pellmora.org/";

namespace {

bool isDataSource(const ConnectionItem& item) {
    return item.key.compare(TDbConnection::kDataSource, Qt::CaseInsensitive) == 0;
}

// How the engine's rollback journals begin, and end when they name a master journal.
const QByteArray kJournalMagic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);

// A journal beside the catalogue that the engine would still play back: some
// program is writing the catalogue, or was killed while it did.
bool hasLiveJournal(const QString& catalogue) {
    QFile journal(catalogue + "-journal");
    return journal.open(QIODevice::ReadOnly) && journal.read(8) == kJournalMagic;
}

// The file name of the master journal that a journal names at its end, as the
// engine finds it there; empty when it names none.
QString masterJournalNamedBy(const QString& journal) {
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const qint64 size = f.size();
    if (size < 16 || !f.seek(size - 16)) return QString();
    const QByteArray tail = f.read(16);
    if (tail.size() != 16 || tail.mid(8) != kJournalMagic) return QString();
    const qint64 length = qFromBigEndian<quint32>(tail.constData());
    if (length == 0 || length > size - 16 || length > 65536 || !f.seek(size - 16 - length))
        return QString();
    return QFileInfo(QFile::decodeName(f.read(length))).fileName();
}

// A master journal lists the journals of its commit. While one of them, or the
// catalogue's own, still names it, the engine needs it to tell how to recover.
bool masterJournalNeeded(const QString& catalogue, const QString& master) {
    QFile f(master);
    if (!f.open(QIODevice::ReadOnly)) return true;
    const QString name = QFileInfo(master).fileName();
    QStringList journals = {catalogue + "-journal"};
    for (const QByteArray& j : f.read(1 << 20).split('\0'))
        if (!j.isEmpty()) journals << QFile::decodeName(j);
    for (const QString& j : std::as_const(journals))
        if (masterJournalNamedBy(j) == name) return true;
    return false;
}

// The template's bytes into the new file.
bool copyTemplateInto(const QString& templ, TempSibling& target, QString* why) {
    QFile in(templ);
    QFile out;
    if (!in.open(QIODevice::ReadOnly)) {
        *why = in.errorString();
        return false;
    }
    if (!out.open(target.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle) ||
        out.write(in.readAll()) != in.size() || !out.flush()) {
        *why = out.errorString();
        return false;
    }
    return true;
}

// True when the import left the new catalogue as the template made it.
bool nothingImported(TDbConnection& conn) {
    try {
        return conn.ScalarValue(
                       "SELECT (SELECT count(*) FROM MAIN_TABLE) + (SELECT count(*) "
                       "FROM TAGS_TABLE) + (SELECT count(*) FROM ALIAS_TABLE)")
                   .toLongLong() == 0;
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Cannot read the upgraded catalogue:" << e.text();
        return false;
    }
}

}  // namespace

int RemoveStaleMasterJournals(TDbConnection& conn) {
    if (!conn.Connected()) return 0;
    const QFileInfo catalogue(conn.FileName());
    const QDir folder = catalogue.absoluteDir();
    const QString prefix = catalogue.fileName() + "-mj";
    // The engine names them "-mj" and nine hex digits (eight in older versions).
    static const QRegularExpression digits("^[0-9A-F]{8,9}$");
    QStringList masters;
    for (const QString& n : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (n.startsWith(prefix) && digits.match(n.mid(prefix.size())).hasMatch())
            masters << folder.filePath(n);
    if (masters.isEmpty()) return 0;
    // With the catalogue's write lock nobody commits through one of them
    // meanwhile, and a journal the catalogue was left with has been played back.
    try {
        conn.Execute("BEGIN IMMEDIATE");
    } catch (const EDbError& e) {
        qCInfo(lcCatalogue) << "Master journals beside the catalogue stay for now:" << e.text();
        return 0;
    }
    const QString path = catalogue.absoluteFilePath();
    int removed = 0;
    for (const QString& m : std::as_const(masters)) {
        if (masterJournalNeeded(path, m)) continue;
        if (QFile::remove(m))
            ++removed;
        else
            qCWarning(lcCatalogue) << "Cannot remove the master journal" << m;
    }
    conn.Rollback();
    return removed;
}

QString BuildJetConnectionString(const QString& path) {
    return QString("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=") +
           QuoteConnectionValue(path);
}

QString GetDataSource(const QString& connStr) {
    for (const ConnectionItem& item : SplitConnectionString(connStr))
        if (item.hasValue && isDataSource(item)) return item.value;
    return QString();
}

// Only the first "Data Source" item changes; every other item stays as written.
QString FileConnectionString(const QString& connStr, const QString& path) {
    return IsServerConnectionString(connStr) ? BuildJetConnectionString(path)
                                             : SetDataSource(connStr, path);
}

QString SetDataSource(const QString& connStr, const QString& path) {
    QList<ConnectionItem> items = SplitConnectionString(connStr);
    if (!items.isEmpty() && items.last().raw.isEmpty()) items.removeLast();
    QStringList out;
    bool found = false;
    for (const ConnectionItem& item : std::as_const(items)) {
        if (!found && item.hasValue && isDataSource(item)) {
            found = true;
            if (!path.isEmpty()) out << "Data Source=" + QuoteConnectionValue(path);
            continue;
        }
        // A quote left open would swallow the items after it once they are joined.
        out << (item.unclosedQuote ? item.key + "=" + QuoteConnectionValue(item.value) : item.raw);
    }
    if (!found && !path.isEmpty()) out << "Data Source=" + QuoteConnectionValue(path);
    return out.join(';');
}

TCatalogueLifecycle::TCatalogueLifecycle(const AppPaths& paths, TIniConfig& config,
                                         TMainDataModule& dm, Prompter& prompter,
                                         TCatalogueDialogs& dialogs, CatalogueSession& session)
    : paths_(paths),
      config_(config),
      dm_(dm),
      prompter_(prompter),
      dialogs_(dialogs),
      session_(session) {}

bool TCatalogueLifecycle::tryOpen(bool& passwordNeeded) {
    TDbConnection& conn = dm_.MainADOConnection;
    try {
        conn.Open();
        session_.currentPassword = conn.Property(TDbConnection::kPassword);
        return true;
    } catch (const EDbError& e) {
        if (e.code() == kDbAuthFailed)
            passwordNeeded = true;
        else if (e.code() == kDbBusy || e.code() == kDbFileInUse || conn.IsServer())
            tellCannotUse(e);  // a server's refusal says why: unreachable, not a catalogue
        else
            qCDebug(lcCatalogue) << "Cannot open the catalogue:" << e.text();
        return false;
    }
}

void TCatalogueLifecycle::tellCannotUse(const EDbError& e) {
    qCWarning(lcCatalogue) << "The catalogue cannot be used:" << e.text();
    if (e.code() == kDbBusy || e.code() == kDbFileInUse)
        prompter_.message(
            "The Database is in use by another program and can't be opened now.\r\n"
            "Close other programs working with Database and try again.",
            "Error...", MsgIcon::Warning);
    else
        prompter_.message("The Database can't be read:\r\n" + e.text(), "Error...", MsgIcon::Error);
}

bool TCatalogueLifecycle::OpenCatalogue(int mode, bool cancellable) {
    TDbConnection& conn = dm_.MainADOConnection;
    bool usableString = true;
    if (mode == 0) {
        try {
            conn.SetConnectionString(config_.ConnStr);
        } catch (const EDbError& e) {
            qCWarning(lcCatalogue) << "Unusable connection string:" << e.text();
            usableString = false;
        }
    }
    int version = kCatalogueVersion;
    bool chosen = false;  // by the user in the selection dialog
    for (;;) {
        bool toDialog = false;
        if (mode != 0) {
            conn.Close();
            toDialog = true;
        } else if (!usableString ||
                   (!conn.IsServer() && !fileExists(conn.Property(TDbConnection::kDataSource)))) {
            toDialog = true;
        } else {
            bool passwordNeeded = false;
            tryOpen(passwordNeeded);
            if (!conn.Connected() && passwordNeeded) {
                if (!session_.currentPassword.isEmpty()) {
                    conn.SetProperty(TDbConnection::kPassword, session_.currentPassword);
                    passwordNeeded = false;
                    tryOpen(passwordNeeded);
                }
                bool choose = false;
                bool entered = false;  // a password the user typed was refused
                while (!conn.Connected() && passwordNeeded) {
                    QString text;
                    const int kind = AskCataloguePasswordKind(&text, entered);
                    if (kind == PasswordAnswer::Cancel) return false;
                    if (kind == PasswordAnswer::Choose) {
                        choose = true;
                        break;
                    }
                    conn.SetProperty(TDbConnection::kPassword, text);
                    passwordNeeded = false;
                    tryOpen(passwordNeeded);
                    entered = true;
                }
                if (choose) {
                    mode = -1;
                    continue;
                }
            }
            if (conn.Connected()) {
                // An SQLite file without the catalogue's tables is not a catalogue. A
                // catalogue that is busy or cannot be read is left as it is: never
                // taken for an old one and upgraded.
                try {
                    if (!dm_.CatalogueHasMainTable())
                        conn.Close();
                    else
                        version = dm_.ReadCatalogueVersion();
                } catch (const EDbError& e) {
                    conn.Close();
                    tellCannotUse(e);
                }
            }
            if (!conn.Connected()) toDialog = true;
        }

        if (toDialog) {
            prompter_.releaseSplash();
            // Only the first choice can go back: the catalogue is closed by then.
            const SelectionAnswer answer =
                dialogs_.SelectCatalogue({paths_, config_, *this, mode, cancellable});
            if (answer == SelectionAnswer::Exit) return false;
            if (answer == SelectionAnswer::Cancel) {
                cancellable = false;
                mode = 0;
                try {
                    conn.SetConnectionString(config_.ConnStr);
                } catch (const EDbError&) {
                    usableString = false;
                }
                continue;
            }
            cancellable = false;
            chosen = true;
            config_.KeepChosenCatalogue();
            try {
                conn.SetConnectionString(config_.ConnStr);
                usableString = true;
            } catch (const EDbError&) {
                prompter_.message("Database you trying to open is currupted or unsupported.",
                                  "Error...", MsgIcon::Error);
                return false;
            }
            mode = 0;
            continue;
        }

        try {
            if (version < kCatalogueVersion) {
                // Version 0 (a main table but no version table) is upgraded like any older one.
                const QString message =
                    QString("Database version (x%1) you trying to open is old.\r\n").arg(version) +
                    QString("Currentry supported version is x%1\r\n").arg(kCatalogueVersion) +
                    "To upgrade your Database press start.";
                const Upgrade result = upgrade(message, version);
                if (result == Upgrade::InUse) {
                    // The user may choose another catalogue, or this one once it is free.
                    mode = -1;
                    continue;
                }
                if (result == Upgrade::Failed) throw EDbError("The upgrade did not complete.");
                conn.Open();
                session_.currentPassword = conn.Property(TDbConnection::kPassword);
            } else if (version > kCatalogueVersion) {
                conn.Close();
                prompter_.message(
                    QString("This version of Pellmora support only databases up to x%1\r\n")
                            .arg(kCatalogueVersion) +
                        QString("You are trying to open database version x%1\r\n").arg(version) +
                        "Please visit " + kHomeSite +
                        " and download newer version of Pellmora or choose another database.",
                    "Error...", MsgIcon::Warning);
            }
        } catch (const EDbError& e) {
            qCWarning(lcCatalogue) << "Opening failed after the version check:" << e.text();
            conn.Close();
            prompter_.message("Unknown error, Database can't be opened!", "Error...",
                              MsgIcon::Error);
            return false;
        }
        break;
    }
    if (conn.Connected() && conn.IsServer()) keepServerPasswordInMemory();
    if (conn.Connected() && !refuseNewerLayout()) return false;
    const bool stored = conn.Connected() && updateStorage();
    // After the storage work: a conversion replaces the table the log's triggers watch.
    // A failed one leaves the file untouched, until an opening that succeeds.
    // A server catalogue keeps no change log and leaves no files behind.
    if (conn.Connected() && stored && !conn.IsServer()) changelog::Ensure(conn);
    if (conn.Connected() && stored && !conn.IsServer()) cataloguevolumes::Ensure(conn);
    if (conn.Connected() && !conn.IsServer()) sweepAfterOpening();
    // Saved at once: a crash keeps the choice, and pellmora-cli finds it.
    if (conn.Connected() && chosen) SaveConfiguration(config_, prompter_);
    return conn.Connected();
}

// A password typed into a server's connection string serves this run only: the
// configuration keeps host, port, database and user.
void TCatalogueLifecycle::keepServerPasswordInMemory() {
    TDbConnection& conn = dm_.MainADOConnection;
    for (const QString& item : PasswordItemNames()) {
        // The engine's own item already keeps it in memory only.
        if (item == TDbConnection::kPassword) continue;
        const QString typed = conn.Property(item);
        if (typed.isEmpty()) continue;
        session_.currentPassword = typed;
        conn.SetProperty(TDbConnection::kPassword, typed);
        conn.SetProperty(item, QString());
    }
    config_.ConnStr = conn.ConnectionString();
}

// The catalogue opened intact: what killed copies and password changes left
// beside it, and killed backups in the backup folder, can go.
void TCatalogueLifecycle::sweepAfterOpening() {
    const QFileInfo catalogue(dm_.MainADOConnection.FileName());
    const int here = sweepLeftovers(catalogue.absolutePath(), catalogue.fileName());
    const int backups =
        config_.DBBackupFolder.isEmpty() ? 0 : sweepLeftovers(config_.DBBackupFolder);
    if (here + backups > 0)
        qCInfo(lcCatalogue) << "Removed" << here + backups << "leftover temporary copies";
    const int masters = RemoveStaleMasterJournals(dm_.MainADOConnection);
    if (masters > 0) qCInfo(lcCatalogue) << "Removed" << masters << "stale master journals";
}

bool TCatalogueLifecycle::refuseNewerLayout() {
    TDbConnection& conn = dm_.MainADOConnection;
    QString refusal;
    try {
        refusal = NewerLayoutMessage(conn);
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Cannot tell how the catalogue is stored:" << e.text();
    }
    if (refusal.isEmpty()) return true;
    qCWarning(lcCatalogue) << "The catalogue's storage layout is newer than this build's";
    conn.Close();
    prompter_.message(refusal, "Error...", MsgIcon::Error);
    return false;
}

bool TCatalogueLifecycle::updateStorage() {
    TDbConnection& conn = dm_.MainADOConnection;
    StorageWork work = StorageWork::None;
    try {
        work = StorageWorkOf(conn);
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Cannot tell how the catalogue is stored:" << e.text();
    }
    if (work == StorageWork::None) return true;
    // The tables change shape: nobody else may have the file open meanwhile.
    const ShareMode mode = conn.Mode;
    conn.Close();
    conn.Mode = ShareMode::Exclusive;
    bool alone = true;
    bool intact = true;
    try {
        conn.Open();
    } catch (const EDbError& e) {
        qCInfo(lcCatalogue) << "The catalogue is in use elsewhere; its storage is converted at a "
                               "later opening:"
                            << e.text();
        alone = false;
    }
    if (alone) {
        try {
            if (work == StorageWork::Convert) {
                qCInfo(lcCatalogue) << "Converting the catalogue to narrow rows";
                dialogs_.ShowStorageProgress(0, 1);
                ConvertStorage(conn, [this](qint64 done, qint64 total) {
                    dialogs_.ShowStorageProgress(done, total);
                });
            } else if (work == StorageWork::Pack) {
                qCInfo(lcCatalogue) << "Packing the catalogue's texts with a dictionary";
                dialogs_.ShowStorageProgress(0, 1);
                PackStorage(conn, [this](qint64 done, qint64 total) {
                    dialogs_.ShowStorageProgress(done, total);
                });
            } else {
                CompactStorage(conn);
            }
        } catch (const EDbError& e) {
            // The catalogue works as it is stored; the next opening tries again.
            qCWarning(lcCatalogue) << "The storage conversion did not complete:" << e.text();
            intact = false;
        }
        if (work == StorageWork::Convert || work == StorageWork::Pack)
            dialogs_.EndStorageProgress();
        conn.Close();
    }
    conn.Mode = mode;
    try {
        conn.Open();
    } catch (const EDbError& e) {
        tellCannotUse(e);
    }
    return intact;
}

bool TCatalogueLifecycle::CreateCatalogueFromTemplate(const QString& target, bool failIfExists) {
    if (target.isEmpty()) return false;
    return copyFileAtomic(paths_.templateCatalogue(), fullPath(target), failIfExists);
}

bool TCatalogueLifecycle::UpgradeCatalogue(const QString& message, int oldVersion) {
    return upgrade(message, oldVersion) == Upgrade::Done;
}

TCatalogueLifecycle::Upgrade TCatalogueLifecycle::upgrade(const QString& message, int oldVersion) {
    TDbConnection& conn = dm_.MainADOConnection;
    const QString path = GetDataSource(config_.ConnStr);
    const QString dataSource = conn.Property(TDbConnection::kDataSource);
    const bool wasOpen = conn.Connected();
    conn.Close();

    // Replacing the file under another program would lose what it writes.
    const TDbFileGuard guard(path);
    if (!guard.Acquired() || hasLiveJournal(path)) {
        qCWarning(lcCatalogue) << "Upgrade refused: the catalogue is in use";
        prompter_.message(
            "The Database is in use by another program, it was not upgraded.\r\n"
            "Close other programs working with Database and try again.",
            "Error...", MsgIcon::Warning);
        return Upgrade::InUse;
    }
    QString moved;
    for (int n = 1;; ++n) {
        moved = path + QString("_version_x%1_%2.pmc").arg(oldVersion).arg(n);
        if (!QFile::exists(moved)) break;
    }
    // The old file stays in its place until the new one is whole: a killed
    // upgrade leaves it there, to be upgraded at the next opening.
    QString why;
    if (!copyFileAtomic(path, moved, true, &why)) {
        qCWarning(lcCatalogue) << "Cannot copy" << path << "aside for the upgrade:" << why;
        return Upgrade::OldKept;
    }
    TempSibling fresh(path);
    if (!fresh.ok() || !copyTemplateInto(paths_.templateCatalogue(), fresh, &why)) {
        qCWarning(lcCatalogue) << "Cannot make the upgraded catalogue:"
                               << (fresh.ok() ? why : fresh.error());
        QFile::remove(moved);
        return Upgrade::Failed;
    }
    // The connection below opens it too; sweeps still leave it alone.
    ::flock(fresh.fd(), LOCK_SH | LOCK_NB);
    conn.SetProperty(TDbConnection::kDataSource, fresh.path());
    bool complete = false;
    try {
        conn.Open();
        CatalogueImportRequest request;
        request.sourcePath = moved;
        request.message = message;
        request.upgradeMode = true;
        // Cancelled, the new catalogue stays empty; an import stopped halfway
        // never takes the old catalogue's place.
        complete = dialogs_.ImportCatalogue(dm_, request) || nothingImported(conn);
    } catch (const EDbError& e) {
        qCWarning(lcCatalogue) << "Cannot open the upgraded catalogue:" << e.text();
    }
    conn.Close();
    conn.SetProperty(TDbConnection::kDataSource, dataSource);
    // The new catalogue is never more open than the one it replaces.
    const int oldBits = filePermissionBits(path);
    const int newBits = filePermissionBits(paths_.templateCatalogue());
    const int bits = oldBits < 0 ? newBits : newBits < 0 ? oldBits : oldBits & newBits;
    if (!complete || !fresh.commit(bits < 0 ? 0600u : static_cast<unsigned>(bits), false, &why)) {
        if (complete)
            qCWarning(lcCatalogue) << "Cannot put the upgraded catalogue in place:" << why;
        QFile::remove(moved);
        return Upgrade::Failed;
    }
    if (wasOpen) {
        try {
            conn.Open();
        } catch (const EDbError& e) {
            qCWarning(lcCatalogue) << "Cannot open the upgraded catalogue:" << e.text();
        }
    }
    prompter_.message(
        "Your old Database file moved to:\r\n" + moved + "\r\n" + "You can delete it at any time.",
        "Information...", MsgIcon::Information);
    return Upgrade::Done;
}

}  // namespace pellmora
