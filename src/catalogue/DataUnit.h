#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "catalogue/DbEngine.h"
#include "catalogue/RecordEditor.h"

namespace pellmora {

class Prompter;
class TCatalogueStore;

// The schema version this program writes and accepts.
constexpr int kCatalogueVersion = 6;

// (file size, adaptive CRC) of a record.
using TFingerprint = QPair<qint64, qint32>;

// The one connection to the open catalogue, its data sets and the small record
// operations that many windows call.
class TMainDataModule {
public:
    TMainDataModule(Prompter& prompter, TRecordEditor& recordEditor);
    ~TMainDataModule();
    TMainDataModule(const TMainDataModule&) = delete;
    TMainDataModule& operator=(const TMainDataModule&) = delete;

    // Declared first: the data sets below are destroyed before it.
    TDbConnection MainADOConnection;

    TDbTable MainTable;
    TDbQuery MainQuery;
    TDbQuery GenreTable;
    TDbTable CD_TypeTable;
    TDbTable TagsTable;
    TDbTable AliasTable;
    TDbQuery FileListQuery;
    TDbQuery CatQuery;
    TDbQuery StatsQuery;

    // Fills MainTable's row (being inserted) from a file; false on failure.
    // Set by the ingestion code; until then a file cannot be added.
    std::function<bool(TMainDataModule&, const QString& path)> FillRecordFromFile;
    // Told of each record stored from a file, standing on it; may be unset.
    std::function<void(TMainDataModule&, qint64 n, const QString& path)> FileRecordAdded;

    // A failure is logged; callers that go on find the tables closed and fail there.
    bool ReopenCatalogueTables();
    // Who imports into a server catalogue: the program's folder of one user on one
    // machine. Each client's last import is its own there; set at start-up.
    QString ClientName;
    // The LAST_IMPORTED value of this client's new records on a server catalogue; 0 on
    // a file, where an import's marks (1) are the whole catalogue's.
    qint32 LastImportMark() const;
    // False when a mark could not be cleared. On a server only this client's marks go,
    // and those without an owner.
    [[nodiscard]] bool ClearLastImported();
    // False when nothing was stored: a folder, a file that cannot be read, or a
    // record the catalogue refused. A record the user cancelled counts as handled.
    [[nodiscard]] bool AddRecord(const QString& path, bool silent);
    // False when the record is missing or the catalogue refused its changes.
    [[nodiscard]] bool EditRecord(const QString& number);
    [[nodiscard]] bool EditRecords(const QString& numbers);  // one record number per line
    [[nodiscard]] bool DeleteRecord(const QString& number);
    // Throws EDbError for a column that MAIN_TABLE does not have.
    void ListDistinctValues(const QString& column, QStringList& list);
    void ListKnownFiles(QStringList& list);
    // The same addresses in one pass over the rows, each as the engine keeps its text
    // (valid during the call), in no particular order.
    void ListKnownFileBytes(const std::function<void(std::string_view)>& each);
    void ListKnownAltNames(const std::function<void(const QStringList&)>& callback);
    void ListKnownFingerprints(QList<TFingerprint>& list);
    void FreeFingerprintList(QList<TFingerprint>& list) { list.clear(); }
    // 0 only for a file with MAIN_TABLE and no VERSION_TABLE; throws EDbError
    // (code kDbBusy when locked) when the catalogue cannot be read.
    int ReadCatalogueVersion();
    // The record's tags, empty when it has none or cannot be read.
    QString TagsOfRecord(qint64 number);
    // The open file has the catalogue's main table; false also when it cannot be read.
    bool HasMainTable();
    // The same, but throws EDbError when the file cannot be read.
    bool CatalogueHasMainTable();
    // The table that holds MAIN_TABLE's row columns: MAIN_TABLE_ROWS in a catalogue
    // with narrow rows, else MAIN_TABLE. Writers of many rows go there directly,
    // without the view's per-row triggers. Throws EDbError.
    QString MainRowsTable();

    Prompter& prompter() const { return prompter_; }
    // The open catalogue in its own terms.
    TCatalogueStore& Store() { return *store_; }  // catalogue/Store.h

    static const char* const kFileListSql;

private:
    // False when the catalogue refused the row.
    bool postOrCancel(bool post);
    Prompter& prompter_;
    TRecordEditor& recordEditor_;
    std::unique_ptr<TCatalogueStore> store_;
};

}  // namespace pellmora
