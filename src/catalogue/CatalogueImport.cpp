#include "catalogue/CatalogueImport.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "app/Prompter.h"
#include "catalogue/BulkCopy.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/CatalogueStorage.h"
#include "catalogue/ChangeLog.h"
#include "catalogue/DataUnit.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// Source rows are read in slices: memory stays flat and no read lock is held between them.
constexpr int kSlice = 500;

QStringList mainColumns(int v) {
    QStringList cols = {"NAME",         "ALTNAMES",      "RATING",
                        "INFO",         "DESCRIPTION",   "NOTES",
                        "KEYWORDS",     "TAGS",          "ISON_HDD",
                        "ISON_CD",      "ISON_LOCALNET", "ISON_FTP",
                        "HDD_FULLNAME", "CD_FILENAME",   "LOCALNET_URL",
                        "FTP_URL",      "CD_TYPE",       "LOCALNET_CON_INFO",
                        "FTP_CON_INFO", "CREATE_DATE",   "FILESIZE",
                        "GENRE_ID"};
    if (v >= 2)
        cols << "CATEGORY"
             << "PHANTOM";
    if (v >= 3) cols << "ADAPTIVE_CRC";
    if (v >= 5)
        cols << "ORIGINAL_NAME"
             << "DIRECTOR"
             << "PRODUCER"
             << "COUNTRY"
             << "YEAR"
             << "ACTORS"
             << "URLS"
             << "USER";
    if (v >= 6)
        cols << "MOVIE_CREATE_DATE"
             << "MOVIE_CAST_DATE"
             << "AUTHORS"
             << "CAMERAMAN"
             << "CREATOR"
             << "COPYRIGHT"
             << "MEDIA_ID"
             << "IMG01_MIME"
             << "IMG02_MIME"
             << "SUBTITLES_MIME"
             << "OFFSCREEN_TEXT_MIME"
             << "LEADIN_TEXT_MIME";
    return cols;
}

QString nowText() { return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"); }

// The same file, also under another name or through a link.
bool sameFile(const QString& path, const TDbConnection& open) {
    struct stat a {
    }, b{};
    return ::stat(QFile::encodeName(path).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(open.FileName()).constData(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QStringList tagColumns(int v) {
    QStringList cols = {"TAG_NAME", "TAG_DESCRIPTION", "IMAGE_INDEX"};
    if (v >= 5)
        cols << "TAG_GROUP"
             << "TAG_ICON";
    return cols;
}

const QStringList kAliasColumns = {"ALIAS_NAME", "ALIAS_PATH", "ALIAS_MASK", "ALIAS_SUBDIRS"};

// Whether converted() may change a value of that column from that version.
bool mayConvert(const QString& column, int version) {
    return (version < 4 && (column == "FILESIZE" || column == "GENRE_ID")) ||
           (version == 3 && column == "ADAPTIVE_CRC");
}

// A value as the current schema stores it.
QVariant converted(const QString& column, const QVariant& value, int version) {
    if (value.isNull()) return value;
    if (column == "FILESIZE" && version < 4) {
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        return ok ? QVariant(QString::number(n)) : value;
    }
    if (column == "GENRE_ID" && version < 4) return TCatalogueImporter::MapOldGenre(value.toInt());
    if (column == "ADAPTIVE_CRC" && version == 3 && value.toLongLong() == 0) return -1;
    return value;
}

}  // namespace

TCatalogueImporter::TCatalogueImporter(TMainDataModule& dm, Prompter& prompter)
    : dm_(dm), prompter_(prompter) {}

int TCatalogueImporter::MapOldGenre(int oldGenre) {
    static const int map[] = {0, 1, 34, 2, 24, 6, 8, 25, 15, 18};
    return oldGenre >= 1 && oldGenre <= 9 ? map[oldGenre] : 0;
}

void TCatalogueImporter::status(const QString& text) {
    if (OnStatus) OnStatus(text);
}

bool TCatalogueImporter::Start() {
    if (running_) return false;  // one import at a time
    running_ = true;
    stopRequested_ = stopped_ = false;
    records_ = tags_ = aliases_ = 0;
    bool ok = false;
    try {
        ok = run();
    } catch (const EDbError& e) {
        // The status line tells what stopped the import, not the step it was at.
        status(e.text());
        prompter_.message(e.text(), "Error...", MsgIcon::Error);
    }
    running_ = false;
    return ok;
}

bool TCatalogueImporter::run() {
    status("Opening Database...");
    TDbConnection source;
    source.SetConnectionString(BuildJetConnectionString(SourcePath));
    source.Open();  // the engine's message ends the import: nothing has been copied

    status("Determining DataBase version...");
    int version = 0;
    // Only a missing version table means version 0; a busy or unreadable source
    // ends the import with the engine's message.
    if (source
            .ScalarValue("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                         "name = 'VERSION_TABLE'")
            .toInt() > 0) {
        TDbTable versionTable(source, "VERSION_TABLE", /*readOnly=*/true);
        try {
            versionTable.Open();
            if (!versionTable.Eof()) version = versionTable.FieldByName("BASE_VERSION").AsInteger();
        } catch (const EDbError& e) {
            if (e.code() == kDbBusy) throw;
            qCWarning(lcCatalogue) << "Unreadable version table, taken as version 0:" << e.text();
            version = 0;
        }
    }
    if (OnProgressEnabled) OnProgressEnabled(true);
    if (version < 0 || version > kCatalogueVersion) {
        status("Unknown or unsupported DataBase version!");
        prompter_.message("Unknown or unsupported DataBase version!", "Error...", MsgIcon::Error);
        return false;
    }

    if (Choice == RecordsOnly || Choice == RecordsAndTags) {
        status("Importing records...");
        // A mark left behind only widens the last-import view; the data module logs it.
        (void)dm_.ClearLastImported();
        dm_.ReopenCatalogueTables();
        records_ = copyTable(source, "MAIN_TABLE", mainColumns(version), version);
        // Show the target where the last row went in.
        dm_.ReopenCatalogueTables();
    }
    if ((Choice == TagsOnly || Choice == RecordsAndTags) && !stopRequested_) {
        status("Importing tags...");
        dm_.TagsTable.Close();
        dm_.TagsTable.Open();
        tags_ = copyTable(source, "TAGS_TABLE", tagColumns(version), version);
    }
    if (ImportAliases && !stopRequested_) {
        status("Importing aliases...");
        dm_.ReopenCatalogueTables();
        aliases_ = copyTable(source, "ALIAS_TABLE", kAliasColumns, version);
    }
    if (OnProgressEnabled) OnProgressEnabled(false);
    source.Close();
    if (stopRequested_) {
        stopped_ = true;
        prompter_.message(
            QString("Import stopped.\rImported:\r  Records:%1\r  Tags:%2\r  Aliases:%3")
                .arg(records_)
                .arg(tags_)
                .arg(aliases_),
            "Report...", MsgIcon::Information);
        status("Stopped.");
        return false;
    }
    prompter_.message(QString("Operation done.\rImported:\r  Records:%1\r  Tags:%2\r  Aliases:%3")
                          .arg(records_)
                          .arg(tags_)
                          .arg(aliases_),
                      "Report...", MsgIcon::Information);
    status("Done.");
    return true;
}

void TCatalogueImporter::busy() {
    if (OnBusy && sinceEvents_.elapsed() >= 30) {
        OnBusy();
        sinceEvents_.restart();
    }
}

int TCatalogueImporter::copyTable(TDbConnection& source, const QString& table,
                                  const QStringList& wanted, int version) {
    TDbTable* into = table == "MAIN_TABLE"   ? &dm_.MainTable
                     : table == "TAGS_TABLE" ? &dm_.TagsTable
                                             : &dm_.AliasTable;
    TDbTable sourceTable(source, table, /*readOnly=*/true);
    sourceTable.Open();
    // Columns the source really has; the others keep their defaults.
    QStringList columns;
    for (const QString& c : wanted)
        if (sourceTable.FieldIndex(c) >= 0 && into->FieldIndex(c) >= 0) columns << c;
    const int total = static_cast<int>(sourceTable.RecordCount());
    sourceTable.Close();
    // Rows of a catalogue with narrow rows are numbered by N: its view has no row ids.
    const QString key = table == "MAIN_TABLE" && HasNarrowRows(source) ? "N" : "rowid";
    // Rows that arrive during the import (the source may be the open catalogue
    // itself) are not copied again.
    const qint64 lastRow =
        source.ScalarValue("SELECT max(" + key + ") FROM \"" + table + "\"").toLongLong();
    if (OnProgress) OnProgress(0, total);
    sinceEvents_.start();

    const bool converts = std::any_of(columns.begin(), columns.end(),
                                      [&](const QString& c) { return mayConvert(c, version); });
    // The bulk copy attaches the source file to the target: a server cannot.
    if (table == "MAIN_TABLE" && !converts && !dm_.MainADOConnection.IsServer() &&
        !sameFile(SourcePath, dm_.MainADOConnection))
        return copyMainInBulk(source, key, columns, version, lastRow, total);
    int done = 0;
    return copyRows(source, table, key, columns, version, std::numeric_limits<qint64>::min(),
                    lastRow, done, total);
}

int TCatalogueImporter::copyRows(TDbConnection& source, const QString& table, const QString& key,
                                 const QStringList& columns, int version, qint64 from, qint64 to,
                                 int& done, int total) {
    TDbConnection& target = dm_.MainADOConnection;
    TDbTable* into = table == "MAIN_TABLE"   ? &dm_.MainTable
                     : table == "TAGS_TABLE" ? &dm_.TagsTable
                                             : &dm_.AliasTable;
    QStringList quoted;
    for (const QString& c : columns) quoted << '"' + c + '"';
    // Looked up once: a row has dozens of columns and a catalogue many rows.
    std::vector<int> targets;
    std::vector<bool> needsConversion;
    for (const QString& c : columns) {
        targets.push_back(into->FieldIndex(c));
        needsConversion.push_back(mayConvert(c, version));
    }
    const QString slice = "SELECT " + key + ", " + quoted.join(", ") + " FROM \"" + table +
                          "\" WHERE " + key + " > ? AND " + key + " <= ? ORDER BY " + key +
                          " LIMIT " + QString::number(kSlice);
    // On a server each statement is a round trip: records go in statements of many rows,
    // and a statement that is refused goes again row by row, skipping the bad rows.
    const bool batched = table == "MAIN_TABLE" && target.IsServer();
    const qint32 mark = dm_.LastImportMark();
    int copied = 0;
    const auto appendOne = [&](const QVariantList& values) {
        try {
            into->Append();
            for (int i = 0; i < columns.size(); ++i)
                if (!values[i].isNull()) into->Fields(targets[i]).SetValue(values[i]);
            into->Post();
            ++copied;
        } catch (const EDbError& e) {
            qCWarning(lcCatalogue) << "Skipped a row of" << table << ":" << e.text();
            try {
                into->Cancel();
            } catch (const EDbError& e2) {
                qCWarning(lcCatalogue) << "Cannot cancel the row:" << e2.text();
            }
        }
    };
    // Rows as the posts of appendOne would store them: an empty value keeps the
    // column's default, and each row gets LU_DATE and this client's import mark.
    const auto insertMany = [&](const QList<QVariantList>& batch) {
        QString head = "INSERT INTO \"MAIN_TABLE\" (" + quoted.join(", ") + ", \"LU_DATE\"";
        if (mark != 0) head += ", \"LAST_IMPORTED\"";
        QStringList tuples;
        QVariantList params;
        const QString now = nowText();
        for (const QVariantList& values : batch) {
            QStringList marks;
            for (const QVariant& v : values) {
                if (v.isNull()) {
                    marks << "DEFAULT";
                } else {
                    marks << "?";
                    params << v;
                }
            }
            marks << "?";
            params << now;
            if (mark != 0) {
                marks << "?";
                params << mark;
            }
            tuples << "(" + marks.join(", ") + ")";
        }
        target.Execute("SAVEPOINT pm_import_batch");
        try {
            target.Execute(head + ") VALUES " + tuples.join(", "), params);
            target.Execute("RELEASE pm_import_batch");
            copied += int(batch.size());
        } catch (const EDbError& e) {
            qCWarning(lcCatalogue) << "Copying a batch of records row by row:" << e.text();
            target.Execute("ROLLBACK TO pm_import_batch");
            target.Execute("RELEASE pm_import_batch");
            for (const QVariantList& values : batch) appendOne(values);
        }
    };
    constexpr int kBatch = kSlice;  // within the server's limit of 65535 bound values
    qint64 last = from;
    for (;;) {
        TDbQuery rows(source, slice);
        rows.Params = {last, to};
        rows.Open();
        if (rows.Eof()) break;
        // One commit per slice instead of one per row.
        target.BeginTransaction();
        auto pause = std::make_unique<changelog::TPause>(target);
        QList<QVariantList> batch;
        for (; !rows.Eof(); rows.Next()) {
            last = rows.Fields(0).AsLargeInt();
            QVariantList values;
            values.reserve(columns.size());
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = rows.Fields(i + 1).Value();
                values << (!v.isNull() && needsConversion[i] ? converted(columns[i], v, version)
                                                             : v);
            }
            ++done;
            if (!batched) {
                appendOne(values);
            } else {
                batch << values;
                if (batch.size() < kBatch) continue;
                insertMany(batch);
                batch.clear();
            }
            if (OnProgress) OnProgress(done, total);
            busy();
        }
        try {
            if (!batch.isEmpty()) {
                insertMany(batch);
                if (OnProgress) OnProgress(done, total);
            }
            pause.reset();
            target.Commit();
        } catch (const EDbError&) {
            target.Rollback();
            throw;
        }
        if (stopRequested_) break;
    }
    return copied;
}

int TCatalogueImporter::copyMainInBulk(TDbConnection& source, const QString& key,
                                       const QStringList& columns, int version, qint64 lastRow,
                                       int total) {
    TDbConnection& target = dm_.MainADOConnection;
    TBulkCopy bulk(target, SourcePath);
    QString why;
    if (!bulk.Prepare(columns, &why)) {
        qCWarning(lcCatalogue) << "Copying the records row by row:" << why;
        int done = 0;
        return copyRows(source, "MAIN_TABLE", key, columns, version,
                        std::numeric_limits<qint64>::min(), lastRow, done, total);
    }
    int copied = 0;
    int done = 0;
    qint64 last = std::numeric_limits<qint64>::min();
    for (;;) {
        const TBulkCopy::Slice slice = bulk.Next(last, lastRow, nowText());
        if (slice.rows == 0) break;
        if (slice.copied >= 0) {
            copied += slice.copied;
            done += slice.rows;
            if (OnProgress) OnProgress(done, total);
        } else {
            // A row of this slice cannot go in: copy it row by row, skipping such rows.
            qCWarning(lcCatalogue) << "Copying a slice of records row by row:" << slice.why;
            copied += copyRows(source, "MAIN_TABLE", key, columns, version, last, slice.last, done,
                               total);
        }
        last = slice.last;
        busy();
        if (stopRequested_) break;
    }
    return copied;
}

}  // namespace pellmora
