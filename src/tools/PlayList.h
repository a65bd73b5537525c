#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace pellmora {

class Prompter;
class TMainDataModule;
class TVolumes;

// Where an entry's file is, as the list shows it.
enum PlayListIcon {
    PlIconNone = 0,
    PlIconHdd = 1,
    PlIconCd = 2,
    PlIconLocalNet = 3,
    PlIconFtp = 4
};

// One playlist row, made from a catalogue record.
struct TPlayListEntry {
    QString title;
    QString duration;  // the playing time as the list shows it; empty without one
    QString fileName;  // the record's first location
    int icon = PlIconNone;
    qint64 playTime = -1;  // milliseconds, -1 unknown
    QString record = {};   // the record's number, to name it in messages
};

// The entries of the records with these numbers, in the order given; a number
// without a record gives none. Reads the catalogue in a few statements, not one a record.
std::vector<TPlayListEntry> ReadPlayListEntries(TMainDataModule& dm, const QStringList& numbers,
                                                int timeFormatStyle);

// The playing time of an INFO text in milliseconds, -1 when it has none.
qint64 PlayTimeOf(const QString& info);

enum class PlayListFormat { Pls, M3u, Text };

// By the name's extension: .pls, .m3u, anything else plain text.
PlayListFormat PlayListFormatOf(const QString& fileName);
// The save dialog's filters, in the order filterIndex counts them.
QStringList PlayListFilters();
// The chosen name, with the extension of the chosen filter when it has none.
QString PlayListFileName(const QString& chosen, int filterIndex);
// An entry's address as written into a playlist in folder.
QString PlayListAddress(const QString& address, const QString& folder, bool relative,
                        const TVolumes& volumes);
// The whole file, CR LF after every line. An entry whose address holds control
// characters is left out, named in leftOut by its record number and title.
QByteArray PlayListBytes(const std::vector<TPlayListEntry>& entries, PlayListFormat format,
                         const QString& playListFile, bool relative, const TVolumes& volumes,
                         QStringList* leftOut = nullptr);

// "Save...": asks for the name, asks before replacing a file, writes. False when
// nothing was written (cancelled, or an error the user was told of).
bool SavePlayList(Prompter& prompter, const std::vector<TPlayListEntry>& entries, bool relative,
                  const TVolumes& volumes);

// The window's caption for a list of count entries.
QString PlayListCaption(int count);

}  // namespace pellmora
