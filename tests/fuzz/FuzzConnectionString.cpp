// Connection-string parsing: reading, replacing and building the data source,
// and the connection's own item list.
#include <cstddef>
#include <cstdint>

#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/DbEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pellmora;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The data source read from arbitrary text is passed through BuildJetConnectionString further
    // down and must come back unchanged, or the run traps.
    const QString path = GetDataSource(text);
    // The replacement path holds a semicolon, a space and double quotes, so it reads back intact
    // only if SetDataSource writes it in a form that GetDataSource undoes.
    const QString replaced = SetDataSource(text, "/films/a;b \"c\".pmc");
    if (GetDataSource(replaced) != "/films/a;b \"c\".pmc") __builtin_trap();
    SetDataSource(text, QString());
    if (GetDataSource(BuildJetConnectionString(path)) != path) __builtin_trap();
    TDbConnection conn;
    // An EDbError from text that does not parse is accepted; only a data source that changes
    // between ConnectionString and a second parse traps.
    try {
        conn.SetConnectionString(text);
        conn.Properties();
        TDbConnection again;
        again.SetConnectionString(conn.ConnectionString());
        if (again.Property(TDbConnection::kDataSource) != conn.Property(TDbConnection::kDataSource))
            __builtin_trap();
    } catch (const EDbError&) {
    }
    return 0;
}
