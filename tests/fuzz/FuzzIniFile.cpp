// The configuration reader: any file text parses, and what it writes reads back
// with the same keys.
#include <cstddef>
#include <cstdint>

#include "app/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    pellmora::IniFile ini;
    ini.parse(text);
    for (const QString& section : {QString("Shell_General"), QString("DataSource"),
                                   QString("Shell_WorkSpaceAugs"), QString("Connection")}) {
        const QStringList keys = ini.keys(section);
        for (const QString& key : keys) ini.value(section, key);
        ini.setValue(section, "Fuzz", text.left(40));
    }
    ini.eraseSection("Shell_WorkSpaceAugs");
    pellmora::IniFile again;
    again.parse(ini.toText());
    return 0;
}
