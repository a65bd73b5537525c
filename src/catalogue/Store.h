#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <string_view>

namespace pellmora {

class TDbConnection;
class TDbCursor;
class TMainDataModule;

// A catalogue record as a value: the columns that were read, by name (any case).
class TRecord {
public:
    qint64 Number() const { return number_; }
    bool Has(const QString& column) const { return values_.contains(column.toUpper()); }
    QVariant Value(const QString& column) const { return values_.value(column.toUpper()); }
    QString Text(const QString& column) const;
    // The column as a number; otherwise when it is empty or not a number.
    qint64 Int(const QString& column, qint64 otherwise = 0) const;
    // The column as a number, 0 when empty; throws EDbError when it is not a number.
    qint64 Integer(const QString& column) const;
    // A number other than 0, or the text "true" or "yes" in any case.
    bool Flag(const QString& column) const;
    // The version of the row when it was read, where the engine keeps one.
    std::optional<qint64> Version() const { return version_; }

    void SetNumber(qint64 n) { number_ = n; }
    void SetValue(const QString& column, const QVariant& v) { values_.insert(column.toUpper(), v); }
    void SetVersion(std::optional<qint64> v) { version_ = v; }

private:
    qint64 number_ = 0;
    QHash<QString, QVariant> values_;
    std::optional<qint64> version_;
};

// A change of one record: the columns to write and the version of the row the
// caller read. Engines that keep versions store it only over that version.
struct TRecordPatch {
    qint64 number = 0;
    std::optional<qint64> versionRead;
    QList<QPair<QString, QVariant>> values;

    TRecordPatch& Set(const QString& column, const QVariant& v) {
        values.append({column, v});
        return *this;
    }
};

enum class TStoreResult {
    Stored,
    Changed,  // another client stored the record since its version was read
    Gone,     // the record is no longer there
    Failed,
};

// Which records a listing or a count covers: all of them, narrowed by equal
// column values (flags as 0 and 1) and by record numbers.
struct TRowFilter {
    QList<QPair<QString, QVariant>> equals;
    std::optional<QList<qint64>> numbers;

    TRowFilter& Where(const QString& column, const QVariant& v) {
        equals.append({column, v});
        return *this;
    }
    static TRowFilter WithoutPhantoms() { return TRowFilter().Where("PHANTOM", 0); }
};

// One row of a listing: the columns asked for, by position, valid during the visit.
class TStoreRow {
public:
    explicit TStoreRow(const TDbCursor& c) : c_(c) {}
    bool IsNull(int i) const;
    qint64 Int(int i) const;
    QString Text(int i) const;
    // The column's text as the engine keeps it, valid until the next row.
    std::string_view Utf8(int i) const;
    QVariant Value(int i) const;

private:
    const TDbCursor& c_;
};

// One watched folder as ALIAS_TABLE keeps it; an empty number is a new one.
struct TAliasRow {
    QString number;
    QString name;
    QString path;
    QString mask;
    bool subfolders = false;
};

// One row of TAGS_TABLE; a tag's name is its identity.
struct TTagRow {
    QString name;
    QString description;
    int image = 0;
};

// What the open catalogue allows beyond reading and writing records.
struct TStoreCapabilities {
    bool passwordPossible = false;  // a catalogue password can be set or cleared
    bool fileBackup = false;        // a backup is a copy of the catalogue's file
    bool versionedRows = false;     // a store checks the version the caller read
};

// The open catalogue in its own terms: records, their listings and counts, within
// scoped transactions. Whichever engine holds the catalogue, callers outside the
// catalogue's folder read and write it only through this.
class TCatalogueStore {
public:
    explicit TCatalogueStore(TMainDataModule& dm) : dm_(dm) {}
    TCatalogueStore(const TCatalogueStore&) = delete;
    TCatalogueStore& operator=(const TCatalogueStore&) = delete;

    TStoreCapabilities Capabilities() const;
    // The connection as it was opened (a password in it included) and its state.
    QString ConnectionString() const;
    bool Connected() const;
    bool Exclusive() const;
    // The open catalogue's file; empty for a server.
    QString CatalogueFile() const;
    // A run that reads each row once: the engine keeps no pages around for a second
    // read. Throws EDbError.
    void ReadEachRowOnce();
    // The columns of MAIN_TABLE, in the schema's order. Throws EDbError.
    QStringList RecordColumns();

    // The record with the columns asked for (all when none are named); nullopt when
    // it is missing. Throws EDbError when the catalogue cannot be read.
    std::optional<TRecord> Read(qint64 number, const QStringList& columns = {});
    // Writes the patch's columns and stamps LU_DATE; the row's other columns stay.
    TStoreResult Store(const TRecordPatch& patch);
    // False when the record is missing; throws EDbError when it cannot be deleted.
    bool Delete(qint64 number);

    // Visits the filter's records in record-number order with the columns asked
    // for; each returns false to stop. False when stopped. Throws EDbError.
    bool ListRows(const QStringList& columns, const TRowFilter& filter,
                  const std::function<bool(const TStoreRow&)>& each);
    // The number of the filter's records. Throws EDbError.
    qint64 Count(const TRowFilter& filter = {});
    // The filter's records counted by the text of one column, in the order of the
    // values. Throws EDbError.
    QList<QPair<QString, qint64>> CountBy(const QString& column, const TRowFilter& filter,
                                          bool descending);
    // The filter's records counted by genre name, most first; records without a
    // genre row are not counted. Throws EDbError.
    QList<QPair<QString, qint64>> CountByGenre(const TRowFilter& filter);
    // Every genre as (name, number), by number. Throws EDbError.
    QList<QPair<QString, int>> Genres();
    // Every disc type as (name, number), by number. Throws EDbError.
    QList<QPair<QString, int>> DiscTypes();
    // Of these category spellings, those that no record carries (each once). Throws
    // EDbError.
    QStringList CategoriesNotCarried(QStringList names);
    // The categories of these records, each spelling once. Throws EDbError.
    QStringList CategoriesOf(const QList<qint64>& numbers);
    // The genre's name; nullopt when there is no such genre. Throws EDbError.
    std::optional<QString> GenreName(const QVariant& genre);

    // Rewrites one column of many records in one transaction: change gets each
    // record's text and gives the new one, or nullopt to leave the record. Each
    // written row gets a new LU_DATE; missing records are passed over. A row the
    // catalogue refuses is left on a file; on a server it stops everything. Throws
    // EDbError when nothing was stored.
    void RewriteColumn(const QString& column, const QList<qint64>& numbers,
                       const std::function<std::optional<QString>(const QString&)>& change);

    // Every tag in table order. Throws EDbError.
    QList<TTagRow> Tags();
    // Replaces the tag of exactly that name, or adds it. Throws EDbError.
    void SaveTag(const TTagRow& tag);
    // False when there is no tag of that name. Throws EDbError.
    bool DeleteTag(const QString& name);

    // The watched folders in the order they were added. Throws EDbError.
    QList<TAliasRow> Aliases();
    // Adds a new one or changes a known one; false when a known one is gone. Throws
    // EDbError, the alias then unchanged.
    bool SaveAlias(const TAliasRow& alias);
    // False when there is no such alias. Throws EDbError.
    bool RemoveAlias(const QString& number);

    // What the engine says of itself, for the database information page.
    QList<QPair<QString, QString>> EngineFacts();

    // A transaction that is undone unless committed; nests (as savepoints).
    class Transaction {
    public:
        // Throws EDbError when it cannot begin.
        explicit Transaction(TCatalogueStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // Throws EDbError; the transaction is then undone.
        void Commit();
        // Undoes its writes. When even that fails, undoes the connection's whole
        // transaction and throws EDbError.
        void Rollback();

    private:
        TCatalogueStore& store_;
        TDbConnection& conn_;
        QString name_;
        bool open_ = true;
    };

private:
    TDbConnection& conn() const;
    TMainDataModule& dm_;
    int depth_ = 0;  // transactions open now
};

}  // namespace pellmora
