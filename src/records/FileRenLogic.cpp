/*
 * String helpers for the rename box: unsafe-character replacement, the suggestion list and the
 * selection length.
 */
#include "records/FileRenLogic.h"

namespace pellmora {

namespace {

bool unsafe(QChar c) {
    const ushort u = c.unicode();
    return (u >= 32 && u <= 39) || (u >= 42 && u <= 45) || (u >= 58 && u <= 64) || u == 94 ||
           u == 96 || u == 124 || u == 126;
}

}  // namespace

QString SanitizeFileName(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (unsafe(c)) c = '_';
    return out;
}

QStringList RenameListItems(const QString& t, const QString& oldName) {
    const QString safe = SanitizeFileName(t);
    // Six entries in this fixed order; duplicates are kept, e.g. when t has no unsafe characters.
    return {safe.toLower(), safe.toUpper(), safe, t.toLower(), t.toUpper(), oldName};
}

int RenameSelectionLength(const QString& name) {
    const int dot = name.lastIndexOf('.');
    // "a.tar.gz" gives 5, "README" gives 6, ".bashrc" gives 0.
    return dot < 0 ? static_cast<int>(name.size()) : dot;
}

}  // namespace pellmora
