#include "browser/TagStore.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include "catalogue/DataUnit.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

void reopen(TDbTable& table) {
    table.Close();
    table.Open();
}

int indexOfName(const QStringList& lines, const QString& name) {
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The tag lines with the name attached or removed; false when nothing changes.
bool changedLines(QStringList& lines, const QString& name, bool attach) {
    const int at = indexOfName(lines, name);
    if (attach == (at >= 0)) return false;
    if (attach)
        lines.append(name);
    else
        lines.removeAt(at);
    return true;
}

// Changes the tag lines of the record MainTable was moved to; a failed post is ignored.
void changeTags(TMainDataModule& dm, const QString& number, const QString& name, bool attach) {
    TDbTable& t = dm.MainTable;
    if (!t.Locate("N", number)) return;
    QStringList lines = TagLinesOf(t.FieldByName("TAGS").AsString());
    if (!changedLines(lines, name, attach)) return;
    try {
        t.Edit();
        t.FieldByName("TAGS").SetAsString(TagTextOf(lines));
        t.Post();
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Tags of record" << number << "not stored:" << e.text();
        if (t.State() != DataSetState::Browse) t.Cancel();
    }
}

void changeTagsOf(TMainDataModule& dm, const QStringList& numbers, const QString& name,
                  bool attach) {
    if (!IsValidTagName(name)) {
        qCWarning(lcBrowser) << "A tag name with a line break is neither attached nor removed";
        return;
    }
    if (!dm.ReopenCatalogueTables()) return;
    if (numbers.size() == 1) {
        if (!numbers.first().isEmpty()) changeTags(dm, numbers.first(), name, attach);
        return;
    }
    // Many records: one commit, and a row is written only when its tags change. The
    // stamp is the one every post of a record sets.
    TDbConnection& c = dm.MainADOConnection;
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    try {
        // The rows' own table: the view's triggers would unpack every long text of each row.
        const QString update =
            "UPDATE " + dm.MainRowsTable() + " SET TAGS = ?, LU_DATE = ? WHERE N = ?";
        c.BeginTransaction();
        QList<qint64> wanted;
        for (const QString& n : numbers) {
            bool ok = false;
            const qint64 number = n.toLongLong(&ok);
            if (ok) wanted << number;
        }
        // Read in chunks that stay below the engine's limit of bound values.
        constexpr int kChunk = 500;
        for (qsizetype from = 0; from < wanted.size(); from += kChunk) {
            const QList<qint64> part = wanted.mid(from, kChunk);
            QVariantList params;
            for (qint64 n : part) params << n;
            QStringList marks(part.size(), "?");
            QHash<qint64, QString> tagsOf;
            TDbCursor rows(c, "SELECT N, TAGS FROM MAIN_TABLE WHERE N IN (" + marks.join(',') + ")",
                           params);
            while (rows.Next()) tagsOf.insert(rows.Int(0), rows.Text(1));
            for (qint64 number : part) {
                const auto found = tagsOf.constFind(number);
                if (found == tagsOf.cend()) continue;  // no such record
                QStringList lines = TagLinesOf(*found);
                if (!changedLines(lines, name, attach)) continue;
                try {
                    c.ExecuteCached(update, {TagTextOf(lines), now, number});
                } catch (const EDbError& e) {
                    qCWarning(lcBrowser) << "Tags of record" << number << "not stored:" << e.text();
                    // On a server a failed statement ends the transaction: what follows
                    // would reconnect and commit row by row.
                    if (c.IsServer()) throw;
                }
            }
        }
        c.Commit();
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Tag change stopped:" << e.text();
        c.Rollback();
    }
    dm.MainTable.First();
}

}  // namespace

const char* const kTagNameLineBreakMessage = "A tag name cannot contain line breaks.";

bool IsValidTagName(const QString& name) { return !name.contains('\n') && !name.contains('\r'); }

QStringList TagLinesOf(const QString& tags) {
    static const QRegularExpression breaks("\r\n|\n|\r");
    QStringList lines = tags.split(breaks);
    // The text's last line break ends a line; it does not begin an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString TagTextOf(const QStringList& lines) {
    QString text;
    for (const QString& l : lines) text += l + "\r\n";
    return text;
}

QList<TTagItem> LoadTagList(TMainDataModule& dm) {
    QList<TTagItem> items;
    TDbTable& t = dm.TagsTable;
    try {
        reopen(t);
        // One statement in table order: walking the table row by row asks per column.
        TDbCursor rows(dm.MainADOConnection,
                       "SELECT TAG_NAME, TAG_DESCRIPTION, IMAGE_INDEX FROM TAGS_TABLE ORDER BY "
                       "rowid");
        while (rows.Next())
            items.append({rows.Text(0), rows.Text(1), static_cast<int>(rows.Int(2))});
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Tag list not read:" << e.text();
    }
    t.Close();
    return items;
}

bool SaveTag(TMainDataModule& dm, const QString& name, const QString& description, int image) {
    if (!IsValidTagName(name)) {
        qCWarning(lcBrowser) << "Tag not saved: its name holds a line break";
        return false;
    }
    TDbTable& t = dm.TagsTable;
    try {
        reopen(t);
        if (t.Locate("TAG_NAME", name))
            t.Edit();
        else
            t.Append();
        t.FieldByName("TAG_NAME").SetAsString(name);
        t.FieldByName("TAG_DESCRIPTION").SetAsString(description);
        t.FieldByName("IMAGE_INDEX").SetAsInteger(image);
        t.Post();
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Tag not saved:" << e.text();
        if (t.Active() && t.State() != DataSetState::Browse) t.Cancel();
        return false;
    }
}

bool DeleteTag(TMainDataModule& dm, const QString& name) {
    TDbTable& t = dm.TagsTable;
    try {
        reopen(t);
        if (!t.Locate("TAG_NAME", name)) return false;
        t.Delete();
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Tag not deleted:" << e.text();
        return false;
    }
}

bool ReadRecordTags(TMainDataModule& dm, const QString& number, QStringList& list) {
    try {
        if (!dm.ReopenCatalogueTables()) return false;
        if (!dm.MainTable.Locate("N", number)) return false;
        list = TagLinesOf(dm.MainTable.FieldByName("TAGS").AsString());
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
