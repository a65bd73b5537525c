#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pellmora {

class TMainDataModule;

// One row of TAGS_TABLE.
struct TTagItem {
    QString Name;
    QString Description;
    int ImageIndex = 0;
};

// The lines of a TAGS text; CR LF, LF and CR all end a line.
QStringList TagLinesOf(const QString& tags);
// Each line followed by CR LF, as TAGS keeps it.
QString TagTextOf(const QStringList& lines);

// A record keeps its tag names one per line: a name may not hold a line break.
bool IsValidTagName(const QString& name);
// What the user is told when a tag name holds a line break.
extern const char* const kTagNameLineBreakMessage;

// Every tag in table order.
QList<TTagItem> LoadTagList(TMainDataModule& dm);
// Replaces the tag of exactly that name, or adds it; false when the post failed
// or the name is not valid.
[[nodiscard]] bool SaveTag(TMainDataModule& dm, const QString& name, const QString& description,
                           int image);
// Records that carry the name keep it.
[[nodiscard]] bool DeleteTag(TMainDataModule& dm, const QString& name);
// The tag lines of a record; false when there is no such record.
bool ReadRecordTags(TMainDataModule& dm, const QString& number, QStringList& list);

// Names compare without regard to case. An empty number stands for no row. A name
// that is not valid changes nothing.
void AttachTag(TMainDataModule& dm, const QString& number, const QString& name);
void RemoveTag(TMainDataModule& dm, const QString& number, const QString& name);
// The same over many records, in one transaction.
void AttachTagToRecords(TMainDataModule& dm, const QStringList& numbers, const QString& name);
void RemoveTagFromRecords(TMainDataModule& dm, const QStringList& numbers, const QString& name);

}  // namespace pellmora
