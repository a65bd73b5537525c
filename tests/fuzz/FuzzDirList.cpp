// The recheck folder list's stored form and its file: any text reads, in bounded
// steps, and what it reads is written and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "maintenance/RecheckLogic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList folders = pellmora::DecodeDirList(text);
    // Every folder but a last empty one takes at least one character of the text.
    if (folders.size() > text.size() + 1) abort();
    if (pellmora::DecodeDirList(pellmora::EncodeDirList(folders)) != folders) abort();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = pellmora::DirListFromFileText(bytes);
    if (pellmora::DirListFromFileText(pellmora::DirListFileText(lines)) != lines) abort();
    return 0;
}
