#include "browser/TagStore.h"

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

// Changes the tag lines of the record MainTable was moved to; a failed post is ignored.
void changeTags(TMainDataModule& dm, const QString& number, const QString& name, bool attach) {
    TDbTable& t = dm.MainTable;
    if (!t.Locate("N", number)) return;
    QStringList lines = TagLinesOf(t.FieldByName("TAGS").AsString());
    const int at = indexOfName(lines, name);
    if (attach == (at >= 0)) return;
    if (attach)
        lines.append(name);
    else
        lines.removeAt(at);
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
    if (!dm.ReopenCatalogueTables()) return;
    TDbConnection& c = dm.MainADOConnection;
    // One commit for the whole selection; each record stands alone inside it.
    const bool grouped = numbers.size() > 1;
    try {
        if (grouped) c.BeginTransaction();
        for (const QString& n : numbers) {
            if (!n.isEmpty()) changeTags(dm, n, name, attach);
        }
        if (grouped) c.Commit();
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Tag change stopped:" << e.text();
        if (grouped) c.Rollback();
    }
}

}  // namespace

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
        for (t.First(); !t.Eof(); t.Next()) {
            TTagItem item;
            item.Name = t.FieldByName("TAG_NAME").AsString();
            item.Description = t.FieldByName("TAG_DESCRIPTION").AsString();
            item.ImageIndex = t.FieldByName("IMAGE_INDEX").IsNull()
                                  ? 0
                                  : t.FieldByName("IMAGE_INDEX").AsInteger();
            items.append(item);
        }
    } catch (const EDbError& e) {
        qCWarning(lcBrowser) << "Tag list not read:" << e.text();
    }
    t.Close();
    return items;
}

bool SaveTag(TMainDataModule& dm, const QString& name, const QString& description, int image) {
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
