#pragma once

#include <QDateTime>
#include <QString>

namespace pellmora {

// A regular file (not a folder) exists at path.
bool fileExists(const QString& path);

// The user's documents folder, without a trailing separator.
QString documentsFolder();
// The system's temporary folder, with a trailing separator.
QString tempFolder();

// Local last-write time of a file; invalid for a folder or a missing file.
QDateTime fileModifiedTime(const QString& path);

// Copies src to dst through a temporary file in dst's folder and a rename, so
// that dst is either untouched or a whole copy. With failIfExists an existing
// dst is left alone and the result is false. Missing parent folders are made.
bool copyFileAtomic(const QString& src, const QString& dst, bool failIfExists,
                    QString* error = nullptr);

// Absolute, clean form of a path; symlinks are not resolved.
QString fullPath(const QString& path);

// LC_CTYPE must be a UTF-8 locale for libraries that open files by narrow names.
void ensureUtf8CType();

}  // namespace pellmora
