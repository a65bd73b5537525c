#pragma once

// How MAIN_TABLE is stored in a catalogue file. Plain C++ over the engine's C
// interface, so that the template builder stores its catalogue the same way.
#include <functional>
#include <string>

struct sqlite3;

namespace pellmora::layout {

// PRAGMA user_version of a catalogue: how its MAIN_TABLE is stored.
// Wide: one table holds every column.
constexpr int kWideRows = 0;
// Narrow: MAIN_TABLE is a view over MAIN_TABLE_ROWS (the columns the list and
// the filters read) and MAIN_TABLE_TEXT (long texts and pictures, packed,
// keyed by N), so that a scan of the list's columns reads only small rows.
constexpr int kNarrowRows = 1;
// Dictionary-packed: narrow, and long texts packed with zstd dictionaries trained on
// the catalogue's own texts, kept in kDictionaryTable. Builds that know only the
// layouts before cannot unpack such texts.
constexpr int kDictionaryRows = 2;
// The newest layout this build reads: a catalogue marked newer is refused.
constexpr int kNewestLayout = kDictionaryRows;
// Every dictionary a value was ever packed with, by its number: none is dropped, so
// that every stored value stays readable. New values take the newest.
inline constexpr const char* kDictionaryTable = "MAIN_TABLE_DICT";

inline constexpr const char* kMainTable = "MAIN_TABLE";
// A split table X is the view X over the tables X_ROWS and X_TEXT.
inline constexpr const char* kRowsSuffix = "_ROWS";
inline constexpr const char* kTextSuffix = "_TEXT";
// The SQL functions that pack a value for X_TEXT and unpack it again.
inline constexpr const char* kPackFunction = "pm_pack";
inline constexpr const char* kUnpackFunction = "pm_unpack";

// The columns of MAIN_TABLE kept apart from the row: long texts that neither
// the list nor its filters read, and the pictures.
bool IsLongColumn(const std::string& name);

// Registers pm_pack and pm_unpack on a connection; an engine result code.
// Packed values: NULL and numbers as they are; a text or blob of some length
// compressed with zstd when that makes it smaller.
int RegisterCodec(sqlite3* db);

// Called after each slice of rows with the rows done and the total.
using Progress = std::function<void(long long done, long long total)>;

// Converts a catalogue whose MAIN_TABLE is a table into narrow rows, in one
// transaction: on failure the file stays as it was, and why tells the reason.
// The connection must have the codec registered and no transaction open.
bool ConvertToNarrow(sqlite3* db, const Progress& progress, std::string* why);

// Trains a dictionary on the INFO texts of a narrow catalogue, keeps it, packs every
// long text with it and marks the layout, in one transaction: on failure the file
// stays as it was. The connection must have the codec registered.
bool PackWithDictionary(sqlite3* db, const Progress& progress, std::string* why);

}  // namespace pellmora::layout
