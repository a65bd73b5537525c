#include "catalogue/CatalogueLifecycle.h"

#include <QFile>
#include <QStringList>

#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "catalogue/DataUnit.h"
#include "platform/AppPaths.h"
#include "platform/FileUtils.h"

namespace pellmora {

const char* const kHomeSite = "https://pellmora.org/";

namespace {

bool isDataSourceKey(const QString& line) {
    const int eq = line.indexOf('=');
    const QString key = eq < 0 ? line : line.left(eq);
    return key.trimmed().compare("Data Source", Qt::CaseInsensitive) == 0;
}

}  // namespace

QString BuildJetConnectionString(const QString& path) {
    return QString("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=") + path;
}

QString GetDataSource(const QString& connStr) {
    for (const QString& line : connStr.split(';'))
        if (line.contains('=') && isDataSourceKey(line)) return line.mid(line.indexOf('=') + 1);
    return QString();
}

QString SetDataSource(const QString& connStr, const QString& path) {
    QStringList lines = connStr.split(';');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    bool found = false;
    for (int i = 0; i < lines.size();) {
        if (isDataSourceKey(lines[i])) {
            if (path.isEmpty() || found) {
                lines.removeAt(i);
                continue;
            }
            lines[i] = "Data Source=" + path;
            found = true;
        }
        ++i;
    }
    if (!found && !path.isEmpty()) lines << "Data Source=" + path;
    return lines.join(';');
}

TCatalogueLifecycle::TCatalogueLifecycle(const AppPaths& paths, TIniConfig& config,
                                         TMainDataModule& dm, Prompter& prompter,
                                         CatalogueSession& session)
    : paths_(paths), config_(config), dm_(dm), prompter_(prompter), session_(session) {}

bool TCatalogueLifecycle::tryOpen(bool& passwordNeeded) {
    TDbConnection& conn = dm_.MainADOConnection;
    try {
        conn.Open();
        session_.currentPassword = conn.Property(TDbConnection::kPassword);
        return true;
    } catch (const EDbError& e) {
        if (e.code() == kDbAuthFailed) passwordNeeded = true;
        return false;
    }
}

bool TCatalogueLifecycle::OpenCatalogue(int mode) {
    TDbConnection& conn = dm_.MainADOConnection;
    bool usableString = true;
    if (mode == 0) {
        try {
            conn.SetConnectionString(config_.ConnStr);
        } catch (const EDbError&) {
            usableString = false;
        }
    }
    for (;;) {
        bool toDialog = false;
        if (mode != 0) {
            conn.Close();
            toDialog = true;
        } else if (!usableString || !fileExists(conn.Property(TDbConnection::kDataSource))) {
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
                while (!conn.Connected() && passwordNeeded) {
                    QString text;
                    const int kind = AskCataloguePasswordKind(&text);
                    if (kind == PasswordAnswer::Cancel) return false;
                    if (kind == PasswordAnswer::Choose) {
                        choose = true;
                        break;
                    }
                    conn.SetProperty(TDbConnection::kPassword, text);
                    passwordNeeded = false;
                    tryOpen(passwordNeeded);
                }
                if (choose) {
                    mode = -1;
                    continue;
                }
            }
            // An SQLite file without the catalogue's tables is not a catalogue.
            if (conn.Connected() && !dm_.HasMainTable()) conn.Close();
            if (!conn.Connected()) toDialog = true;
        }

        if (toDialog) {
            prompter_.releaseSplash();
            if (!prompter_.selectCatalogue(mode)) return false;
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
            const int version = dm_.ReadCatalogueVersion();
            if (version < kCatalogueVersion) {
                // Version 0 (no version table) is upgraded like any older catalogue.
                const QString message =
                    QString("Database version (x%1) you trying to open is old.\r\n").arg(version) +
                    QString("Currentry supported version is x%1\r\n").arg(kCatalogueVersion) +
                    "To upgrade your Database press start.";
                UpgradeCatalogue(message, version);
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
        } catch (const EDbError&) {
            conn.Close();
            prompter_.message("Unknown error, Database can't be opened!", "Error...",
                              MsgIcon::Error);
            return false;
        }
        break;
    }
    return conn.Connected();
}

bool TCatalogueLifecycle::CreateCatalogueFromTemplate(const QString& target, bool failIfExists) {
    if (target.isEmpty()) return false;
    return copyFileAtomic(paths_.templateCatalogue(), fullPath(target), failIfExists);
}

bool TCatalogueLifecycle::UpgradeCatalogue(const QString& message, int oldVersion) {
    TDbConnection& conn = dm_.MainADOConnection;
    const QString path = GetDataSource(config_.ConnStr);
    const bool wasOpen = conn.Connected();
    conn.Close();

    QString moved;
    for (int n = 1;; ++n) {
        moved = path + QString("_version_x%1_%2.pmc").arg(oldVersion).arg(n);
        if (!QFile::exists(moved)) break;
    }
    if (!QFile::rename(path, moved)) return false;
    if (!CreateCatalogueFromTemplate(path, true)) return false;
    try {
        conn.Open();
    } catch (const EDbError&) {
        return false;
    }

    CatalogueImportRequest request;
    request.sourcePath = moved;
    request.message = message;
    request.upgradeMode = true;
    prompter_.importCatalogue(request);

    if (!wasOpen) conn.Close();
    prompter_.message(
        "Your old Database file moved to:\r\n" + moved + "\r\n" + "You can delete it at any time.",
        "Information...", MsgIcon::Information);
    return true;
}

}  // namespace pellmora
