#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace pellmora {

class Prompter;
class TDbTable;

// The INFO lines of a file, read with the media-information library. Gives
// the file size (-1: the list is left as it was), or nothing when the library
// gives no numeric size (the import of the file then fails).
std::optional<qint64> ReadMediaInfo(const QString& path, QStringList& lines);

// The value of key in an INFO text (case-insensitive; the first line wins).
QString InfoValueOf(const QString& key, const QString& info);
// The same over the INFO of the row a table stands on.
QString InfoValue(TDbTable& table, const QString& key);

// The library's version text and codec list, unprocessed.
QPair<QString, QString> ReadLibraryTexts();

// The library's full report of a file as text (empty for a missing file).
QString MediaReportText(const QString& path);
// Shows the report of a file in a modal HTML window; its temporary file goes afterwards.
void ShowMediaReport(Prompter& prompter, const QString& path);

// Keys of the INFO text, in order.
const QStringList& GeneralInfoKeys();
const QStringList& VideoInfoKeys();
const QStringList& AudioInfoKeys();

}  // namespace pellmora
