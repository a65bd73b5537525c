#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace pellmora {

class TMainDataModule;

using TInfoRows = QList<QPair<QString, QString>>;

// A connection string with its password item's value shown as "******"; the
// item is added when the string has none.
QString MaskedConnectionString(const QString& connStr);

// The "Database" rows: state, file, size, version and the connection strings.
TInfoRows DatabaseInfoValues(TMainDataModule& dm, const QString& configuredConnStr);
// The "Connection" rows: the connection's items and what the engine tells of
// the open catalogue. Values that cannot be read are left out.
TInfoRows ConnectionInfoValues(TMainDataModule& dm);

// The lines of the information page.
QStringList DatabaseInfoPage(TMainDataModule& dm, const QString& configuredConnStr,
                             const QString& title = "Pellmora");

}  // namespace pellmora
