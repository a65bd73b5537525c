// Build tool: creates the empty template catalogue from the schema files.
// Usage: pellmora_mktemplate OUTPUT SQLFILE...
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "catalogue/StorageLayout.h"

// Exit status 2 marks a usage error and 1 a failed build. The schema files run in the order given,
// so a later file can rely on the tables an earlier one created.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT SQLFILE...\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    // The catalogue is built under OUTPUT.tmp and renamed only at the end, so a failed run never
    // leaves a half-built OUTPUT. A temp file left by an earlier run is removed first, so the
    // schema runs on an empty database.
    const std::string tmp = out + ".tmp";
    std::remove(tmp.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s\n", tmp.c_str());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i]);
        std::stringstream text;
        text << in.rdbuf();
        char* err = nullptr;
        // When the file cannot be read, sqlite3_exec is not called and err stays null, so the
        // message falls back to "cannot read". Any failure removes the temp file.
        if (!in || sqlite3_exec(db, text.str().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", argv[i], err ? err : "cannot read");
            sqlite3_free(err);
            sqlite3_close(db);
            std::remove(tmp.c_str());
            return 1;
        }
    }
    // The main table is stored as the program stores it in every catalogue it converts.
    std::string why;
    if (pellmora::layout::RegisterCodec(db) != SQLITE_OK ||
        !pellmora::layout::ConvertToNarrow(db, nullptr, &why)) {
        std::fprintf(stderr, "cannot store the main table in narrow rows: %s\n", why.c_str());
        sqlite3_close(db);
        std::remove(tmp.c_str());
        return 1;
    }
    // The result of VACUUM is ignored. It only compacts the file before the rename.
    sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
