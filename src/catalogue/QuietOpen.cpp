/*
 * Opens a catalogue for a program without windows and turns every failure into a one-line reason
 * instead of a dialog. It reads the connection string and checks that a file catalogue exists. It
 * opens the connection with at most one password prompt. It then requires the main table and
 * exactly this build's catalogue version before reopening the tables. On failure it returns the
 * reason; on success it returns an empty optional and leaves the connection open.
 */
#include "catalogue/QuietOpen.h"

#include "app/Prompter.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/DataUnit.h"
#include "platform/FileUtils.h"

namespace pellmora {

std::optional<QString> OpenCatalogueQuietly(TMainDataModule& dm, const QString& connStr,
                                            Prompter& prompter) {
    TDbConnection& conn = dm.MainADOConnection;
    try {
        conn.SetConnectionString(connStr);
    } catch (const EDbError&) {
        return QString("the configured catalogue setting cannot be read");
    }
    const bool server = conn.IsServer();
    // A server is named without its password: the message may go to a log.
    const QString path =
        server ? conn.ConnectionString() : conn.Property(TDbConnection::kDataSource);
    if (path.isEmpty()) return QString("no catalogue is configured; use --catalogue PATH");
    if (!server && !fileExists(path)) return QString("catalogue not found: ") + path;
    // The loop runs at most twice. Attempt 0 may ask the prompter for a password once, and an
    // authentication failure on attempt 1 is reported as a wrong password.
    for (int attempt = 0;; ++attempt) {
        try {
            conn.Open();
            break;
        } catch (const EDbError& e) {
            // A file held open elsewhere and a busy engine both mean another program has the
            // catalogue, so both give the same message.
            if (e.code() == kDbFileInUse || e.code() == kDbBusy)
                return QString("the catalogue is locked by another program: ") + path;
            if (e.code() != kDbAuthFailed) return QString("cannot open the catalogue: ") + e.text();
            if (attempt > 0) return QString("wrong catalogue password");
            const PasswordAnswer a = prompter.askCataloguePassword(false, false);
            if (a.kind != PasswordAnswer::Ok)
                return QString("the catalogue has a password: set PELLMORA_PASSWORD");
            conn.SetProperty(TDbConnection::kPassword, a.text);
        }
    }
    int version = 0;
    try {
        // Checked before the version is read, so a database without the main table is refused as
        // foreign rather than failing on a missing version.
        if (!dm.CatalogueHasMainTable()) return QString("not a Pellmora catalogue: ") + path;
        version = dm.ReadCatalogueVersion();
    } catch (const EDbError& e) {
        if (e.code() == kDbBusy)
            return QString("the catalogue is locked by another program: ") + path;
        return QString("cannot read the catalogue: ") + e.text();
    }
    // Master journals a killed catalogue import left beside the file.
    if (!server) RemoveStaleMasterJournals(conn);
    // An older catalogue is not upgraded here; only an exact version match goes on to reopen the
    // tables.
    if (version < kCatalogueVersion)
        return QString(
                   "the catalogue has the old version x%1; open it once in Pellmora to "
                   "upgrade it")
            .arg(version);
    if (version > kCatalogueVersion)
        return QString("the catalogue has version x%1, newer than this program").arg(version);
    if (!dm.ReopenCatalogueTables()) return QString("the catalogue's tables cannot be read");
    return std::nullopt;
}

}  // namespace pellmora
