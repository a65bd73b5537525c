#pragma once

#include <QList>
#include <QString>

namespace pellmora {

// One row of the codec list.
struct TCodecRow {
    QString id, name, codec, url;
    bool operator==(const TCodecRow&) const = default;
};

// The media library's codec list, a line a row: "ID;Name;Codec;URL", where a
// line of fewer fields fills only the first columns.
QList<TCodecRow> SplitCodecList(const QString& codecs);
// "Codecs [" + the version text up to 3 characters before its first "http:" + "]".
QString CodecsCaption(const QString& version);

}  // namespace pellmora
