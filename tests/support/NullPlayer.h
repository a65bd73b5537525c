#pragma once

#include "browser/PreviewPlayer.h"

namespace pellmora::test {

// A player whose video and sound go nowhere, for windows under the offscreen platform.
inline TMpvOptions NullPlayerOptions() {
    TMpvOptions o = TPreviewPlayer::DefaultOptions();
    for (auto& [name, value] : o)
        if (name == "vo") value = "null";
    o.append(qMakePair(QByteArray("ao"), QByteArray("null")));
    return o;
}

}  // namespace pellmora::test
