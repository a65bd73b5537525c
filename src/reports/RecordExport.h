#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "reports/HtmlListExport.h"

namespace pellmora {

class TMainDataModule;

// The columns of MAIN_TABLE that a record export carries, in the catalogue's
// order: every column but the pictures and other binary attachments.
QStringList ExportedRecordColumns(TMainDataModule& dm);

enum class TRecordFormat { Csv, Json };

// Writes the records (those whose numbers are in keys, or every record that is
// not phantom) in the table's stored order: CSV (RFC 4180, a header row) or a
// JSON array of objects, UTF-8. sink takes the text piece by piece and returns
// false to give up. False when stopped or given up. Throws EDbError.
bool ExportRecords(TMainDataModule& dm, TRecordFormat format,
                   const std::optional<QSet<QString>>& keys,
                   const std::function<bool(const QByteArray&)>& sink,
                   const TExportProgress& progress = {});

QByteArray CsvField(const QString& text);
QByteArray JsonString(const QString& text);

}  // namespace pellmora
