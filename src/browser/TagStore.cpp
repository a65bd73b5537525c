/*
 * Reads and changes the tags of catalogue records and the list of known tags. A record's TAGS text
 * holds one tag name per line, and each line is ended by CR LF. Every attach and remove goes
 * through changeTagsOf, which rejects names with line breaks and reopens the tables. For one
 * number it reads and stores that record; for several it passes a callback to RewriteColumn that
 * declines rows whose lines would not change. Database errors are caught and logged, and a failed
 * store is only logged.
 */
#include "browser/TagStore.h"

#include <QRegularExpression>

#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

int indexOfName(const QStringList& lines, const QString& name) {
    // Names compare without regard to case; the first equal line wins, and -1 means absent.
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The tag lines with the name attached or removed; false when nothing changes.
bool changedLines(QStringList& lines, const QString& name, bool attach) {
    const int at = indexOfName(lines, name);
    // Attaching a present name or removing an absent one changes nothing; with duplicate lines,
    // only the first one is removed.
    if (attach == (at >= 0)) return false;
    if (attach)
        lines.append(name);
    else
        lines.removeAt(at);
    return true;
}

// Changes the tag lines of one record; a failed store is ignored.
void changeTags(TMainDataModule& dm, const QString& number, const QString& name, bool attach) {
    bool numeric = false;
    const qint64 n = number.toLongLong(&numeric);
    // A number that is not an integer, or a record that is gone, is skipped silently.
    if (!numeric) return;
    const std::optional<TRecord> r = dm.Store().Read(n, {"TAGS"});
    if (!r) return;
    QStringList lines = TagLinesOf(r->Text("TAGS"));
    if (!changedLines(lines, name, attach)) return;
    TRecordPatch patch;
    patch.number = n;
    patch.Set("TAGS", TagTextOf(lines));
    if (dm.Store().Store(patch) != TStoreResult::Stored)
        qCWarning(lcBrowser) << "Tags of record" << number << "not stored";
}

void changeTagsOf(TMainDataModule& dm, const QStringList& numbers, const QString& name,
                  bool attach) {
    // A name with a line break would read back as two tags.
    if (!IsValidTagName(name)) {
        qCWarning(lcBrowser) << "A tag name with a line break is neither attached nor removed";
        return;
    }
    if (!dm.ReopenCatalogueTables()) return;
    // A lone number, which the single-record wrappers always pass, takes the read-and-store path;
    // an empty number is skipped.
    if (numbers.size() == 1) {
        try {
            if (!numbers.first().isEmpty()) changeTags(dm, numbers.first(), name, attach);
        } catch (const EDbError& e) {
            qCWarning(lcBrowser) << "Tags of record" << numbers.first() << "not read:" << e.text();
        }
        return;
    }
    // Many records: one commit, and a row is written only when its tags change.
    QList<qint64> wanted;
    for (const QString& n : numbers) {
        bool ok = false;
        const qint64 number = n.toLongLong(&ok);
        // Entries that are not integers are dropped without a warning.
        if (ok) wanted << number;
    }
    try {
        dm.Store().RewriteColumn("TAGS", wanted,
                                 [&](const QString& tags) -> std::optional<QString> {
                                     QStringList lines = TagLinesOf(tags);
                                     // nullopt tells RewriteColumn to leave the row unwritten.
                                     if (!changedLines(lines, name, attach)) return std::nullopt;
                                     return TagTextOf(lines);
                                 });
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Tag change stopped:" << e.text();
    }
}

}  // namespace

const char* const kTagNameLineBreakMessage = "A tag name cannot contain line breaks.";

bool IsValidTagName(const QString& name) { return !name.contains('\n') && !name.contains('\r'); }

QStringList TagLinesOf(const QString& tags) {
    // CR LF is tried before a lone CR, so it counts as one break, not two.
    static const QRegularExpression breaks("\r\n|\n|\r");
    QStringList lines = tags.split(breaks);
    // The text's last line break ends a line; it does not begin an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString TagTextOf(const QStringList& lines) {
    QString text;
    // Every line gets CR LF, the last included, so TagLinesOf gives back the same lines.
    for (const QString& l : lines) text += l + "\r\n";
    return text;
}

QList<TTagItem> LoadTagList(TMainDataModule& dm) {
    QList<TTagItem> items;
    try {
        // Rows appended before an error are still returned.
        for (const TTagRow& t : dm.Store().Tags()) items.append({t.name, t.description, t.image});
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Tag list not read:" << e.text();
    }
    return items;
}

bool SaveTag(TMainDataModule& dm, const QString& name, const QString& description, int image) {
    if (!IsValidTagName(name)) {
        qCWarning(lcBrowser) << "Tag not saved: its name holds a line break";
        return false;
    }
    try {
        dm.Store().SaveTag({name, description, image});
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Tag not saved:" << e.text();
        return false;
    }
}

bool DeleteTag(TMainDataModule& dm, const QString& name) {
    try {
        return dm.Store().DeleteTag(name);
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Tag not deleted:" << e.text();
        return false;
    }
}

// list is assigned only when the record was read, so it is left untouched on every false return.
bool ReadRecordTags(TMainDataModule& dm, const QString& number, QStringList& list) {
    try {
        if (!dm.ReopenCatalogueTables()) return false;
        bool numeric = false;
        const qint64 n = number.toLongLong(&numeric);
        if (!numeric) return false;
        const std::optional<TRecord> r = dm.Store().Read(n, {"TAGS"});
        if (!r) return false;
        list = TagLinesOf(r->Text("TAGS"));
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Record tags not read:" << e.text();
        return false;
    }
}

void AttachTag(TMainDataModule& dm, const QString& number, const QString& name) {
    changeTagsOf(dm, {number}, name, true);
}

void RemoveTag(TMainDataModule& dm, const QString& number, const QString& name) {
    changeTagsOf(dm, {number}, name, false);
}

void AttachTagToRecords(TMainDataModule& dm, const QStringList& numbers, const QString& name) {
    changeTagsOf(dm, numbers, name, true);
}

void RemoveTagFromRecords(TMainDataModule& dm, const QStringList& numbers, const QString& name) {
    changeTagsOf(dm, numbers, name, false);
}

}  // namespace pellmora
