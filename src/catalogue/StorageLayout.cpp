/*
 * Keeps a catalogue's long columns compressed inside SQLite and converts its storage layout. A
 * Codec per connection backs two SQL functions. The pack function turns long texts and blobs into
 * a blob whose first byte says how it was stored, and the unpack function reverses this.
 * ConvertToNarrow splits the main table into a narrow rows table and a table of packed long texts,
 * then puts a view with INSTEAD OF triggers under the old name so that statements keep working.
 * PackWithDictionary trains a zstd dictionary on sampled texts, stores it, and repacks every long
 * text with it.
 */
#include "catalogue/StorageLayout.h"

#include <sqlcipher/sqlite3.h>
#include <zdict.h>
#include <zstd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace pellmora::layout {

namespace {

// The columns that are moved to the text table and packed. IsLongColumn compares upper-cased names
// against these, so the schema's letter case does not matter.
const char* const kLongColumns[] = {"INFO",
                                    "DESCRIPTION",
                                    "ACTORS",
                                    "AUTHORS",
                                    "URLS",
                                    "IMG01_MIME",
                                    "IMG02_MIME",
                                    "SUBTITLES_MIME",
                                    "OFFSCREEN_TEXT_MIME",
                                    "LEADIN_TEXT_MIME"};

// First byte of a packed blob. Texts short or poor in repeats stay plain text.
// kDictText: a text packed with a dictionary, whose zstd id follows in 4 bytes (little end first).
enum : unsigned char { kRawBlob = 0, kZstdText = 1, kZstdBlob = 2, kDictText = 3 };
// Shorter values rarely shrink and are read more often than written.
constexpr int kPackFrom = 64;
// The zstd compression level, used for plain packing and for building the dictionary's compression
// tables.
constexpr int kLevel = 3;
// Rows copied between two progress reports.
constexpr int kSlice = 2000;

// State that one connection's pack and unpack functions share. One scratch buffer is reused for
// every result, which is why each result is handed to SQLite with SQLITE_TRANSIENT: SQLite makes
// its own copy before the buffer is reused.
struct Codec {
    sqlite3* db = nullptr;
    ZSTD_CCtx* c = ZSTD_createCCtx();
    ZSTD_DCtx* d = ZSTD_createDCtx();
    std::vector<char> buffer;
    // The catalogue's dictionaries, read when first needed and again when one is missing.
    bool loaded = false;
    // Decompression dictionaries of every attached schema, keyed by zstd id. When two schemas hold
    // the same id, the first one read is kept.
    std::map<unsigned, ZSTD_DDict*> unpacking;
    ZSTD_CDict* packing = nullptr;  // the newest
    unsigned packingId = 0;
    ~Codec() {
        forget();
        ZSTD_freeCCtx(c);
        ZSTD_freeDCtx(d);
    }
    void forget() {
        for (auto& [id, dict] : unpacking) ZSTD_freeDDict(dict);
        unpacking.clear();
        ZSTD_freeCDict(packing);
        packing = nullptr;
        packingId = 0;
        loaded = false;
    }
    // Values name their dictionary by the id zstd gave it, so a value copied from another
    // catalogue (attached for an import) finds its own: every schema's are read. New
    // values take the newest dictionary of the catalogue itself.
    void load() {
        forget();
        loaded = true;
        std::vector<std::string> schemas;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                schemas.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        sqlite3_finalize(s);
        // Rows are read in ID order, so after the loop the packing dictionary is the main schema's
        // one with the highest ID.
        for (const std::string& schema : schemas) {
            std::string sql = "SELECT DICT FROM \"";
            // The schema name is put in double quotes, with any inner quote doubled.
            for (char ch : schema) sql += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            sql += std::string("\".") + kDictionaryTable + " ORDER BY ID";
            s = nullptr;
            // No table: a catalogue without dictionaries.
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
                sqlite3_finalize(s);
                continue;
            }
            while (sqlite3_step(s) == SQLITE_ROW) {
                const void* dict = sqlite3_column_blob(s, 0);
                const auto size = static_cast<size_t>(sqlite3_column_bytes(s, 0));
                const unsigned id = ZSTD_getDictID_fromDict(dict, size);
                // ZSTD_getDictID_fromDict gives 0 for content without a dictionary header, and
                // such rows are skipped.
                if (id == 0) continue;  // not a trained dictionary
                if (!unpacking.count(id))
                    if (ZSTD_DDict* dd = ZSTD_createDDict(dict, size)) unpacking[id] = dd;
                if (schema == "main") {
                    ZSTD_freeCDict(packing);
                    packing = ZSTD_createCDict(dict, size, kLevel);
                    packingId = id;
                }
            }
            sqlite3_finalize(s);
        }
    }
};

// Destructor of the unpack function's user data. SQLite calls it when that function is dropped or
// the connection closes, which frees the Codec that both functions share.
void freeCodec(void* p) { delete static_cast<Codec*>(p); }

// NULL and numbers pass through unchanged. A text of at least kPackFrom bytes first tries the
// newest dictionary and then plain zstd. A packed form is kept only when it, header included, is
// strictly smaller than the input. A text that stays unpacked remains plain text, but a blob
// always gets a header: a 10-byte blob becomes 11 bytes starting with kRawBlob, so unpack can tell
// every blob from an unpacked text.
void packFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
        sqlite3_result_value(ctx, v);
        return;
    }
    const bool text = type == SQLITE_TEXT;
    const void* data =
        text ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
    const size_t size = static_cast<size_t>(sqlite3_value_bytes(v));
    Codec& codec = *static_cast<Codec*>(sqlite3_user_data(ctx));
    // Dictionaries are loaded on the first call after registration and again after each forget.
    if (!codec.loaded) codec.load();
    if (size >= kPackFrom && text && codec.packing) {
        std::vector<char>& out = codec.buffer;
        // Room for five header bytes (the kind and a 4-byte id) ahead of zstd's worst-case
        // compressed size.
        out.resize(5 + ZSTD_compressBound(size));
        const size_t n = ZSTD_compress_usingCDict(codec.c, out.data() + 5, out.size() - 5, data,
                                                  size, codec.packing);
        if (!ZSTD_isError(n) && n + 5 < size) {
            out[0] = static_cast<char>(kDictText);
            // The id is stored low byte first, and unpack reads it back the same way.
            for (int i = 0; i < 4; ++i)
                out[1 + i] = static_cast<char>((codec.packingId >> (8 * i)) & 0xFF);
            sqlite3_result_blob(ctx, out.data(), static_cast<int>(n + 5), SQLITE_TRANSIENT);
            return;
        }
    }
    // Also reached by texts the dictionary did not shrink and by blobs, which are never packed
    // with a dictionary.
    if (size >= kPackFrom) {
        std::vector<char>& out = codec.buffer;
        out.resize(1 + ZSTD_compressBound(size));
        const size_t n =
            ZSTD_compressCCtx(codec.c, out.data() + 1, out.size() - 1, data, size, kLevel);
        if (!ZSTD_isError(n) && n + 1 < size) {
            out[0] = static_cast<char>(text ? kZstdText : kZstdBlob);
            sqlite3_result_blob(ctx, out.data(), static_cast<int>(n + 1), SQLITE_TRANSIENT);
            return;
        }
    }
    // A text that did not shrink is returned as text. It needs no header, because unpack passes
    // everything that is not a blob straight through.
    if (text) {
        sqlite3_result_value(ctx, v);
        return;
    }
    std::vector<char>& out = codec.buffer;
    out.resize(size + 1);
    out[0] = static_cast<char>(kRawBlob);
    if (size) std::memcpy(out.data() + 1, data, size);
    sqlite3_result_blob(ctx, out.data(), static_cast<int>(size + 1), SQLITE_TRANSIENT);
}

// Everything that is not a blob comes back unchanged: NULL, numbers and texts the pack function
// left plain. A blob's first byte decides how the rest is restored. An empty blob or an unknown
// kind is an error, and so is a frame whose content size zstd cannot state or which exceeds what
// an int length can hold.
void unpackFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    if (sqlite3_value_type(v) != SQLITE_BLOB) {
        sqlite3_result_value(ctx, v);
        return;
    }
    const auto* data = static_cast<const unsigned char*>(sqlite3_value_blob(v));
    const size_t size = static_cast<size_t>(sqlite3_value_bytes(v));
    if (size == 0) {
        sqlite3_result_error(ctx, "packed value without its header", -1);
        return;
    }
    if (data[0] == kRawBlob) {
        sqlite3_result_blob(ctx, data + 1, static_cast<int>(size - 1), SQLITE_TRANSIENT);
        return;
    }
    if (data[0] == kDictText) {
        Codec& codec = *static_cast<Codec*>(sqlite3_user_data(ctx));
        unsigned id = 0;
        // Reads up to four id bytes, low byte first. A blob of five bytes or fewer is refused just
        // below, because a frame is only read when size > 5.
        for (int i = 0; i < 4 && 1 + i < static_cast<int>(size); ++i)
            id |= static_cast<unsigned>(data[1 + i]) << (8 * i);
        // An unknown id forces a reload, which also picks up dictionaries stored or attached since
        // the last load.
        if (!codec.loaded || !codec.unpacking.count(id)) codec.load();
        const auto dict = codec.unpacking.find(id);
        const unsigned long long length =
            size > 5 ? ZSTD_getFrameContentSize(data + 5, size - 5) : ZSTD_CONTENTSIZE_ERROR;
        if (dict == codec.unpacking.end() || length == ZSTD_CONTENTSIZE_ERROR ||
            length == ZSTD_CONTENTSIZE_UNKNOWN || length > 0x7fffffff) {
            sqlite3_result_error(ctx, "packed value is damaged or its dictionary is missing", -1);
            return;
        }
        std::vector<char>& out = codec.buffer;
        // The buffer has one spare byte, and any result other than exactly the announced length
        // counts as damage.
        out.resize(static_cast<size_t>(length) + 1);
        const size_t n = ZSTD_decompress_usingDDict(codec.d, out.data(), out.size(), data + 5,
                                                    size - 5, dict->second);
        if (ZSTD_isError(n) || n != length) {
            sqlite3_result_error(ctx, "packed value is damaged", -1);
            return;
        }
        sqlite3_result_text(ctx, out.data(), static_cast<int>(n), SQLITE_TRANSIENT);
        return;
    }
    if (data[0] != kZstdText && data[0] != kZstdBlob) {
        sqlite3_result_error(ctx, "packed value of an unknown kind", -1);
        return;
    }
    const unsigned long long length = ZSTD_getFrameContentSize(data + 1, size - 1);
    if (length == ZSTD_CONTENTSIZE_ERROR || length == ZSTD_CONTENTSIZE_UNKNOWN ||
        length > 0x7fffffff) {
        sqlite3_result_error(ctx, "packed value is damaged", -1);
        return;
    }
    Codec& codec = *static_cast<Codec*>(sqlite3_user_data(ctx));
    std::vector<char>& out = codec.buffer;
    out.resize(static_cast<size_t>(length) + 1);
    const size_t n = ZSTD_decompressDCtx(codec.d, out.data(), out.size(), data + 1, size - 1);
    if (ZSTD_isError(n) || n != length) {
        sqlite3_result_error(ctx, "packed value is damaged", -1);
        return;
    }
    // The kind byte restores the original type, so a packed text comes back as text and a packed
    // blob as a blob.
    if (data[0] == kZstdText)
        sqlite3_result_text(ctx, out.data(), static_cast<int>(n), SQLITE_TRANSIENT);
    else
        sqlite3_result_blob(ctx, out.data(), static_cast<int>(n), SQLITE_TRANSIENT);
}

// Double-quotes an SQL name and doubles each inner quote: a"b becomes "a""b".
std::string quoted(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + '"';
}

// ASCII upper case, passing each character through unsigned char because std::toupper needs a
// non-negative value.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

struct Column {
    std::string name, type, dflt;
    bool notNull = false, key = false;
};

// Runs statements and reads results, keeping the first error.
class Session {
public:
    explicit Session(sqlite3* db) : db_(db) {}
    bool exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return true;
        // sqlite3_exec's own message is preferred over the connection's. Only the session's first
        // failure is kept, so errors met while cleaning up do not hide the cause.
        fail(err ? err : sqlite3_errmsg(db_));
        sqlite3_free(err);
        return false;
    }
    // Each row's columns as text; false on an error.
    bool rows(const std::string& sql, std::vector<std::vector<std::string>>& out,
              const std::vector<long long>& params = {}) {
        out.clear();
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            fail(sqlite3_errmsg(db_));
            return false;
        }
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_int64(s, static_cast<int>(i + 1), params[i]);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const auto* t = sqlite3_column_text(s, i);
                // NULL columns read as empty strings; PackWithDictionary relies on this to
                // recognise the min and max of an empty table.
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) fail(sqlite3_errmsg(db_));
        return rc == SQLITE_DONE;
    }
    // Runs s over the range (a, b]; the rows it changed, or -1 on an error.
    long long run(sqlite3_stmt* s, long long a, long long b) {
        // Reset before binding so the statement can be bound again, and reset after stepping so it
        // keeps no read open between slices.
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, a);
        sqlite3_bind_int64(s, 2, b);
        const int rc = sqlite3_step(s);
        const long long changed = sqlite3_changes(db_);
        sqlite3_reset(s);
        if (rc == SQLITE_DONE) return changed;
        fail(sqlite3_errmsg(db_));
        return -1;
    }
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            fail(sqlite3_errmsg(db_));
            sqlite3_finalize(s);
            return nullptr;
        }
        return s;
    }
    void fail(const std::string& why) {
        if (why_.empty()) why_ = why;
    }
    const std::string& why() const { return why_; }

private:
    sqlite3* db_;
    std::string why_;
};

std::string join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
    return out;
}

// Every statement that turns the table into narrow rows, in order, with the
// copy of the rows left to the caller between `before` and `after`.
struct Plan {
    std::vector<std::string> before, after, indexes;
    std::string copyRows, copyTexts;  // over a range of rowids ?1 < rowid <= ?2
};

// Reads the main table's schema and builds every statement of the conversion without running any
// of them. Each ordinary column goes to the narrow rows table with its type, key, NOT NULL and
// default. Each long column goes to the text table, keyed by the record number, and the view
// brings both back under the old names. Fails when there is no main table, no INTEGER primary key
// outside the long columns, or no long column.
bool makePlan(Session& s, Plan& plan) {
    const std::string main = kMainTable;
    const std::string rows = main + kRowsSuffix, text = main + kTextSuffix;
    std::vector<std::vector<std::string>> r;
    if (!s.rows("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + main + "'",
                r) ||
        r.empty()) {
        s.fail("the catalogue has no main table to convert");
        return false;
    }
    // AUTOINCREMENT appears only in the table's stored CREATE text, not in table_info, so that
    // text is searched.
    const bool autoincrement = upper(r[0][0]).find("AUTOINCREMENT") != std::string::npos;
    if (!s.rows("PRAGMA table_info(" + quoted(main) + ")", r)) return false;
    std::vector<Column> columns;
    // table_info rows are cid, name, type, notnull, dflt_value and pk, hence fields 1, 2, 4, 3 and
    // 5.
    for (const auto& c : r) columns.push_back({c[1], c[2], c[4], c[3] == "1", c[5] == "1"});
    const auto key = std::find_if(columns.begin(), columns.end(), [](const Column& c) {
        return c.key && upper(c.type) == "INTEGER";
    });
    if (key == columns.end() || IsLongColumn(key->name)) {
        s.fail("the main table has no record number to key its texts by");
        return false;
    }
    const std::string k = quoted(key->name);

    std::vector<std::string> rowDefs, textDefs = {k + " INTEGER PRIMARY KEY"};
    std::vector<std::string> rowNames, longNames, viewCols;
    std::vector<std::string> insertValues, updateSets, packed, changed, textSets, anyText;
    for (const Column& c : columns) {
        const std::string q = quoted(c.name);
        if (IsLongColumn(c.name)) {
            textDefs.push_back(q + (c.type.empty() ? "" : " " + c.type));
            longNames.push_back(q);
            // Each long column of the view is a subquery that unpacks the text row with the same
            // record number. It yields NULL when the record has no text row.
            viewCols.push_back(std::string("(SELECT ") + kUnpackFunction + "(t." + q + ") FROM " +
                               quoted(text) + " t WHERE t." + k + " = r." + k + ") AS " + q);
            packed.push_back(std::string(kPackFunction) + "(NEW." + q + ")");
            changed.push_back("NEW." + q + " IS NOT OLD." + q);
            anyText.push_back("NEW." + q + " IS NOT NULL");
            // On update a long column is packed again only when its value changed; otherwise the
            // stored packed form is kept.
            textSets.push_back(q + " = CASE WHEN NEW." + q + " IS OLD." + q + " THEN " + q +
                               " ELSE " + kPackFunction + "(NEW." + q + ") END");
            continue;
        }
        std::string def = q + (c.type.empty() ? "" : " " + c.type);
        if (c.key) def += std::string(" PRIMARY KEY") + (autoincrement ? " AUTOINCREMENT" : "");
        if (c.notNull) def += " NOT NULL";
        if (!c.dflt.empty()) def += " DEFAULT (" + c.dflt + ")";
        rowDefs.push_back(def);
        rowNames.push_back(q);
        viewCols.push_back("r." + q + " AS " + q);
        // A view has no defaults: statements that leave a column out get the table's.
        insertValues.push_back(c.dflt.empty() || c.key ? "NEW." + q
                                                       : "coalesce(NEW." + q + ", " + c.dflt + ")");
        updateSets.push_back(q + " = NEW." + q);
    }
    if (longNames.empty()) {
        s.fail("the main table has no long columns");
        return false;
    }
    // The indexes come back on the table that holds their columns.
    std::vector<std::vector<std::string>> indexes;
    if (!s.rows("PRAGMA index_list(" + quoted(main) + ")", r)) return false;
    for (const auto& i : r) indexes.push_back({i[1], i[2]});
    for (const auto& idx : indexes) {
        // Indexes named sqlite_autoindex belong to constraints and cannot be created by name, so
        // they are left out.
        if (idx[0].rfind("sqlite_autoindex", 0) == 0) continue;
        if (!s.rows("PRAGMA index_info(" + quoted(idx[0]) + ")", r)) return false;
        std::vector<std::string> cols;
        // index_info rows are seqno, cid and name, so field 2 is the indexed column's name.
        for (const auto& c : r) cols.push_back(quoted(c[2]));
        // Each index is recreated on the rows table under its old name. These statements run only
        // after the main table is dropped, which frees the names.
        plan.indexes.push_back(std::string("CREATE ") + (idx[1] == "1" ? "UNIQUE " : "") +
                               "INDEX " + quoted(idx[0]) + " ON " + quoted(rows) + " (" +
                               join(cols, ", ") + ")");
    }

    plan.before.push_back("CREATE TABLE " + quoted(rows) + " (\n    " + join(rowDefs, ",\n    ") +
                          "\n)");
    plan.before.push_back("CREATE TABLE " + quoted(text) + " (\n    " + join(textDefs, ",\n    ") +
                          "\n)");
    // Rows are copied in rowid slices with ?1 exclusive and ?2 inclusive, so consecutive slices
    // neither overlap nor skip rows.
    plan.copyRows = "INSERT INTO " + quoted(rows) + " (" + join(rowNames, ", ") + ") SELECT " +
                    join(rowNames, ", ") + " FROM " + quoted(main) +
                    " WHERE rowid > ?1 AND rowid <= ?2 ORDER BY rowid";
    std::vector<std::string> packedOld, anyOld;
    for (const std::string& q : longNames) {
        packedOld.push_back(std::string(kPackFunction) + "(" + q + ")");
        anyOld.push_back(q + " IS NOT NULL");
    }
    // Only records with at least one non-NULL long column get a text row; for the others the view
    // reads NULL.
    plan.copyTexts = "INSERT INTO " + quoted(text) + " (" + k + ", " + join(longNames, ", ") +
                     ") SELECT " + k + ", " + join(packedOld, ", ") + " FROM " + quoted(main) +
                     " WHERE rowid > ?1 AND rowid <= ?2 AND (" + join(anyOld, " OR ") +
                     ") ORDER BY rowid";
    if (autoincrement) {
        // Record numbers are never given twice, also those of rows deleted at the end.
        const std::string old = "(SELECT seq FROM sqlite_sequence WHERE name = '" + main + "')";
        // Raises the rows table's counter to at least the old table's. The insert that follows
        // covers a rows table with no counter row yet, for example when no rows were copied.
        plan.after.push_back("UPDATE sqlite_sequence SET seq = max(seq, coalesce(" + old +
                             ", 0)) WHERE name = '" + rows + "'");
        plan.after.push_back("INSERT INTO sqlite_sequence (name, seq) SELECT '" + rows +
                             "', seq FROM sqlite_sequence WHERE name = '" + main +
                             "' AND NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = '" +
                             rows + "')");
    }
    // Dropping the main table frees its name for the view and its index names for the recreated
    // indexes.
    plan.after.push_back("DROP TABLE " + quoted(main));
    plan.after.insert(plan.after.end(), plan.indexes.begin(), plan.indexes.end());
    plan.after.push_back("CREATE VIEW " + quoted(main) + " AS SELECT\n    " +
                         join(viewCols, ",\n    ") + "\nFROM " + quoted(rows) + " r");
    // The insert trigger writes the narrow row first. It then uses last_insert_rowid(), which is
    // the INTEGER primary key, as the text row's record number, and writes that row only when some
    // long value is not NULL.
    plan.after.push_back("CREATE TRIGGER " + quoted(main + "_INSERT") + " INSTEAD OF INSERT ON " +
                         quoted(main) + " BEGIN\n  INSERT INTO " + quoted(rows) + " (" +
                         join(rowNames, ", ") + ") VALUES (" + join(insertValues, ", ") +
                         ");\n  INSERT INTO " + quoted(text) + " (" + k + ", " +
                         join(longNames, ", ") + ") SELECT last_insert_rowid(), " +
                         join(packed, ", ") + " WHERE " + join(anyText, " OR ") + ";\nEND");
    // The update trigger updates the narrow row and moves the text row along when the record
    // number changes. When a long value changed and no text row exists, it adds an empty one, then
    // writes the changed long values packed.
    plan.after.push_back(
        "CREATE TRIGGER " + quoted(main + "_UPDATE") + " INSTEAD OF UPDATE ON " + quoted(main) +
        " BEGIN\n  UPDATE " + quoted(rows) + " SET " + join(updateSets, ", ") + " WHERE " + k +
        " = OLD." + k + ";\n  UPDATE " + quoted(text) + " SET " + k + " = NEW." + k + " WHERE " +
        k + " = OLD." + k + " AND NEW." + k + " IS NOT OLD." + k + ";\n  INSERT OR IGNORE INTO " +
        quoted(text) + " (" + k + ") SELECT NEW." + k + " WHERE " + join(changed, " OR ") +
        ";\n  UPDATE " + quoted(text) + " SET " + join(textSets, ", ") + " WHERE " + k + " = NEW." +
        k + " AND (" + join(changed, " OR ") + ");\nEND");
    // Deleting through the view removes only the narrow row; the trigger on the rows table then
    // removes the matching text row.
    plan.after.push_back("CREATE TRIGGER " + quoted(main + "_DELETE") + " INSTEAD OF DELETE ON " +
                         quoted(main) + " BEGIN\n  DELETE FROM " + quoted(rows) + " WHERE " + k +
                         " = OLD." + k + ";\nEND");
    // Rows deleted from the narrow table directly take their texts with them.
    plan.after.push_back("CREATE TRIGGER " + quoted(rows + "_DELETE") + " AFTER DELETE ON " +
                         quoted(rows) + " BEGIN\n  DELETE FROM " + quoted(text) + " WHERE " + k +
                         " = OLD." + k + ";\nEND");
    // The user_version marks the new layout. It is set inside the same transaction, so a failed
    // conversion leaves the old mark.
    plan.after.push_back("PRAGMA user_version = " + std::to_string(kNarrowRows));
    return true;
}

}  // namespace

bool IsLongColumn(const std::string& name) {
    const std::string u = upper(name);
    return std::any_of(std::begin(kLongColumns), std::end(kLongColumns),
                       [&](const char* c) { return u == c; });
}

// Registers the pack function, the unpack function and pm_dictionaries_changed on db, all three
// sharing one Codec. Only the unpack registration carries freeCodec, so the Codec lives as long as
// that function does.
int RegisterCodec(sqlite3* db) {
    auto* codec = new Codec;
    codec->db = db;
    // Either context is null when its allocation failed, and nothing is registered then.
    if (!codec->c || !codec->d) {
        delete codec;
        return SQLITE_NOMEM;
    }
    // The unpacking function owns the contexts; both run on the connection's thread.
    int rc = sqlite3_create_function_v2(db, kUnpackFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                        codec, unpackFunction, nullptr, nullptr, freeCodec);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_create_function_v2(db, kPackFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, codec,
                                    packFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    // After the dictionaries changed (or a transaction that changed them rolled back).
    return sqlite3_create_function_v2(
        db, "pm_dictionaries_changed", 0, SQLITE_UTF8, codec,
        [](sqlite3_context* ctx, int, sqlite3_value**) {
            static_cast<Codec*>(sqlite3_user_data(ctx))->forget();
            sqlite3_result_null(ctx);
        },
        nullptr, nullptr, nullptr);
}

// Carries out the plan in one immediate write transaction. It creates the two tables and copies
// rows and texts in slices of kSlice rows while reporting progress. It then drops the main table
// and creates the view, indexes and triggers. Any failure rolls everything back and reports the
// session's first error through why.
bool ConvertToNarrow(sqlite3* db, const Progress& progress, std::string* why) {
    Session s(db);
    if (!s.exec("BEGIN IMMEDIATE")) {
        if (why) *why = s.why();
        return false;
    }
    bool ok = false;
    sqlite3_stmt* copyRows = nullptr;
    sqlite3_stmt* copyTexts = nullptr;
    sqlite3_stmt* next = nullptr;
    do {
        Plan plan;
        if (!makePlan(s, plan)) break;
        std::vector<std::vector<std::string>> r;
        if (!s.rows("SELECT count(*) FROM " + quoted(kMainTable), r)) break;
        // count(*) always yields one row, so r[0][0] exists once the query has succeeded.
        const long long total = std::stoll(r[0][0]);
        if (!std::all_of(plan.before.begin(), plan.before.end(),
                         [&](const std::string& sql) { return s.exec(sql); }))
            break;
        copyRows = s.prepare(plan.copyRows);
        copyTexts = s.prepare(plan.copyTexts);
        // next finds where the current slice ends: the highest rowid among the next kSlice rows
        // after from, or NULL when none are left. With rowids 1 to 4500 and kSlice 2000, slices
        // end at 2000, 4000 and 4500, and then NULL ends the loop.
        next = s.prepare(std::string("SELECT max(rowid) FROM (SELECT rowid FROM ") +
                         quoted(kMainTable) + " WHERE rowid > ?1 ORDER BY rowid LIMIT " +
                         std::to_string(kSlice) + ")");
        if (!copyRows || !copyTexts || !next) break;
        // Starting below every possible rowid, so rows with negative rowids are copied too.
        long long from = std::numeric_limits<long long>::min(), done = 0;
        bool failed = false;
        if (progress) progress(0, total);
        for (;;) {
            sqlite3_reset(next);
            sqlite3_bind_int64(next, 1, from);
            if (sqlite3_step(next) != SQLITE_ROW) {
                s.fail(sqlite3_errmsg(db));
                failed = true;
                break;
            }
            const bool end = sqlite3_column_type(next, 0) == SQLITE_NULL;
            const long long to = sqlite3_column_int64(next, 0);
            sqlite3_reset(next);
            if (end) break;
            const long long copied = s.run(copyRows, from, to);
            if (copied < 0 || s.run(copyTexts, from, to) < 0) {
                failed = true;
                break;
            }
            done += copied;
            from = to;
            // done counts copied rows; the min with total keeps the report within the count read
            // before copying began.
            if (progress) progress(std::min(done, total), total);
        }
        if (failed) break;
        // Finalized before the schema changes, which drop the table these statements read. The
        // later finalize calls then get null pointers, which sqlite3_finalize accepts.
        sqlite3_finalize(copyRows);
        sqlite3_finalize(copyTexts);
        sqlite3_finalize(next);
        copyRows = copyTexts = next = nullptr;
        if (!std::all_of(plan.after.begin(), plan.after.end(),
                         [&](const std::string& sql) { return s.exec(sql); }))
            break;
        ok = s.exec("COMMIT");
    } while (false);
    sqlite3_finalize(copyRows);
    sqlite3_finalize(copyTexts);
    sqlite3_finalize(next);
    if (!ok) {
        // The rollback's own result is ignored, and why keeps the first error that stopped the
        // conversion.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (why) *why = s.why();
    }
    return ok;
}

}  // namespace pellmora::layout

namespace pellmora::layout {

namespace {

// Samples for training: texts spread over the catalogue, up to this many bytes.
constexpr size_t kSampleBytes = 16 << 20;
// The largest size a trained dictionary may take: 110 << 10 is 112640 bytes.
constexpr size_t kDictionaryBytes = 110 << 10;
// With fewer samples than this, no dictionary is trained and only the layout mark is set.
constexpr size_t kFewestSamples = 100;

}  // namespace

// Trains a zstd dictionary on sampled INFO texts of the text table and stores it in the dictionary
// table. It then repacks every non-MIME long column in slices of record numbers, all in one
// immediate transaction. On failure, failed() rolls back and calls pm_dictionaries_changed, so the
// Codec drops any dictionary it loaded from the rolled-back row.
bool PackWithDictionary(sqlite3* db, const Progress& progress, std::string* why) {
    Session s(db);
    const auto failed = [&] {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "SELECT pm_dictionaries_changed()", nullptr, nullptr, nullptr);
        if (why) *why = s.why();
        return false;
    };
    if (!s.exec("BEGIN IMMEDIATE")) {
        if (why) *why = s.why();
        return false;
    }
    const std::string text = quoted(std::string(kMainTable) + kTextSuffix);
    std::vector<std::vector<std::string>> r;
    if (!s.rows("SELECT count(*), min(N), max(N) FROM " + text, r) || r.empty()) return failed();
    const long long count = std::stoll(r[0][0]);
    // first is one below the smallest record number, so the first slice (first, first + kSlice]
    // includes that record. An empty table gives first = last = 0, and no slice runs.
    const long long first = r[0][1].empty() ? 0 : std::stoll(r[0][1]) - 1;
    const long long last = r[0][2].empty() ? 0 : std::stoll(r[0][2]);
    // Samples spread over the records, as many as the budget holds.
    std::string samples;
    std::vector<size_t> sizes;
    {
        // About 20000 texts are sampled: 100000 records give step 5, which takes the records whose
        // number is a multiple of 5.
        const long long step = std::max(1LL, count / 20000);
        sqlite3_stmt* q = s.prepare(std::string("SELECT ") + kUnpackFunction + "(INFO) FROM " +
                                    text + " WHERE INFO IS NOT NULL AND N % ?1 = 0");
        if (!q) return failed();
        sqlite3_bind_int64(q, 1, step);
        // Sampling stops once kSampleBytes (16 MiB) have been collected; the last text added may
        // go past that.
        while (sqlite3_step(q) == SQLITE_ROW && samples.size() < kSampleBytes) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
            const auto n = static_cast<size_t>(sqlite3_column_bytes(q, 0));
            // Texts shorter than kPackFrom are never packed, so they are not used as samples.
            if (!t || n < static_cast<size_t>(kPackFrom)) continue;
            samples.append(t, n);
            sizes.push_back(n);
        }
        sqlite3_finalize(q);
    }
    // Too few texts to learn from: the layout without a dictionary yet, each text packed
    // on its own as before.
    if (sizes.size() < kFewestSamples) {
        if (!s.exec("PRAGMA user_version = " + std::to_string(kDictionaryRows)) ||
            !s.exec("COMMIT"))
            return failed();
        return true;
    }
    std::vector<char> dict(kDictionaryBytes);
    // The samples are joined end to end in samples, and sizes gives each one's length, as
    // ZDICT_trainFromBuffer expects.
    const size_t dictSize =
        ZDICT_trainFromBuffer(dict.data(), dict.size(), samples.data(), sizes.data(),
                              static_cast<unsigned>(sizes.size()));
    if (ZDICT_isError(dictSize)) {
        s.fail(ZDICT_getErrorName(dictSize));
        return failed();
    }
    if (!s.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kDictionaryTable +
                " (ID INTEGER PRIMARY KEY, DICT BLOB NOT NULL)"))
        return failed();
    sqlite3_stmt* add =
        s.prepare(std::string("INSERT INTO ") + kDictionaryTable + " (DICT) VALUES (?)");
    if (!add) return failed();
    sqlite3_bind_blob(add, 1, dict.data(), static_cast<int>(dictSize), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(add);
    sqlite3_finalize(add);
    if (rc != SQLITE_DONE) {
        s.fail(sqlite3_errmsg(db));
        return failed();
    }
    // Makes the Codec reload, so the repack below packs with the dictionary just stored.
    if (!s.exec("SELECT pm_dictionaries_changed()")) return failed();
    // Every long text packed again, the new dictionary taking those it suits.
    std::vector<std::string> sets;
    for (const char* c : kLongColumns) {
        const std::string name = c;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, "_MIME") == 0) continue;
        // Each value is unpacked and packed again; the pack function uses the new dictionary only
        // where its result is smaller.
        sets.push_back(quoted(name) + " = " + kPackFunction + "(" + kUnpackFunction + "(" +
                       quoted(name) + "))");
    }
    std::string assign;
    for (const std::string& a : sets) assign += (assign.empty() ? "" : ", ") + a;
    sqlite3_stmt* repack =
        s.prepare("UPDATE " + text + " SET " + assign + " WHERE N > ?1 AND N <= ?2");
    if (!repack) return failed();
    for (long long at = first; at < last; at += kSlice) {
        if (s.run(repack, at, std::min(last, at + kSlice)) < 0) {
            sqlite3_finalize(repack);
            return failed();
        }
        // Progress counts the span of record numbers, not rows: numbers 1 to 5000 report 2000,
        // 4000 and 5000 out of 5000.
        if (progress) progress(std::min(last, at + kSlice) - first, last - first);
    }
    sqlite3_finalize(repack);
    if (!s.exec("PRAGMA user_version = " + std::to_string(kDictionaryRows)) || !s.exec("COMMIT"))
        return failed();
    return true;
}

}  // namespace pellmora::layout
