// Reading values out of an INFO text by key.
#include <cstddef>
#include <cstdint>

#include "ingest/MediaInfoDll6.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Text before the first tab is the key and the rest is the INFO text; with no tab, the whole
    // input is the INFO text under a fixed video key.
    const qsizetype cut = text.indexOf('\t');
    const QString key = cut < 0 ? QString("Video 0 Codec") : text.left(cut);
    const QString info = cut < 0 ? text : text.mid(cut + 1);
    pellmora::InfoValueOf(key, info);
    pellmora::InfoValueOf("general format", info);
    return 0;
}
