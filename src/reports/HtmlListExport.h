#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pellmora {

class TMainDataModule;

// Which records a list export writes and how its page is headed.
struct TListExportRequest {
    // The record numbers to write (the list's rows); without it every record
    // that is not phantom.
    std::optional<QSet<QString>> keys;
    QString charset = "iso-8859-1";  // as configured; made usable before writing
    QString date;                    // the date shown in the title
    QString title = "Pellmora";
    QString homeSite;
};

// Tells how far the export is (records read, records in the catalogue);
// returning false stops it.
using TExportProgress = std::function<bool(qint64 done, qint64 total)>;

// The INFO values one record line shows, found in one pass over the text.
struct TListInfoValues {
    QString playTime, videoCodecs, width, height, frameRate;
    QString audioCodecs, samplingRate, channels, bitRate, fileSize;
};
TListInfoValues ListInfoValuesOf(std::string_view infoUtf8);

QString ListVideoText(const TListInfoValues& v);
QString ListAudioText(const TListInfoValues& v);
// One table line; the name and the INFO values are encoded for HTML here.
QString ListRecordLine(int row, const QString& name, const TListInfoValues& v);

// The page: header lines, one line per included record in the table's stored
// order, footer. nullopt when stopped. Throws EDbError when the catalogue
// cannot be read.
std::optional<QStringList> BuildListDocument(TMainDataModule& dm, const TListExportRequest& r,
                                             const TExportProgress& progress = {});

// The same page as the bytes of the file, in the charset it declares.
std::optional<QByteArray> BuildListFile(TMainDataModule& dm, TListExportRequest r,
                                        const TExportProgress& progress = {});

}  // namespace pellmora
