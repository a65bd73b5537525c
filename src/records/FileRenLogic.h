#pragma once

#include <QString>
#include <QStringList>

namespace pellmora {

// Replaces the characters that are unsafe in file names (space, punctuation
// that shells and URLs treat specially) by "_".
QString SanitizeFileName(const QString& name);
// The rename box's list for the typed text t and the file's old name.
QStringList RenameListItems(const QString& t, const QString& oldName);
// How many characters of a name the rename box selects: the part before its last ".".
int RenameSelectionLength(const QString& name);

}  // namespace pellmora
