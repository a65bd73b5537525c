#pragma once

#include <QDateTime>
#include <QPair>
#include <QString>

namespace pellmora {

// (file size, CRC); (-1, 0xFFFFFFFF) when the file could not be fingerprinted.
struct TAdaptiveCrc {
    qint64 size = -1;
    quint32 crc = 0xFFFFFFFFu;
};

// CRC-32 (ISO-HDLC) register update; start with 0xFFFFFFFF, complement at the end.
quint32 Crc32Update(quint32 reg, const char* data, qint64 len);

// A CRC-32 over at most 16 blocks of 1 KiB spread over the file plus its last 1 KiB.
TAdaptiveCrc ComputeAdaptiveCrc(const QString& path);
// The CRC as stored in ADAPTIVE_CRC; -1 when unknown.
qint32 AdaptiveCrcOf(const QString& path);
// "$" and eight upper-case hexadecimal digits.
QString AdaptiveCrcText(qint32 crc);

bool FileSizeOf(const QString& path, qint64& size);
// Local last-write time; invalid for a folder or a missing file.
QDateTime FileDateOf(const QString& path);
// Bytes free to the user on the volume holding path; -1 when unknown.
qint64 FreeSpaceOf(const QString& path);
// A new empty file with a unique name in the temporary folder ("tmp" prefix).
QString NewTempFileName(const QString& prefix = "tmp");

QString FormatSizeShort(qint64 size);
QString FormatSizeLong(qint64 size);
QString FormatDuration(qint64 seconds, int style);

}  // namespace pellmora
