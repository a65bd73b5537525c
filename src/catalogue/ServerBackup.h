#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace pellmora {

class TDbConnection;

// The backup file's name for a server catalogue: its database's name, with every
// character that could lead elsewhere in a path replaced.
QString ServerBackupFileName(const TDbConnection& server);

// Writes the server catalogue, as one consistent state, into a new catalogue
// file at target that the file engine opens like any other. progress(done, total)
// counts rows and returns false to stop. target is replaced only by a whole copy;
// on failure it is untouched and why says what went wrong.
bool BackupServerCatalogue(TDbConnection& server, const QString& target,
                           const std::function<bool(qint64, qint64)>& progress, QString* why);

}  // namespace pellmora
