/*
 * Exports catalogue records as CSV or as a JSON array and streams the UTF-8 text to the caller's
 * sink in pieces of about one mebibyte. ExportRecords walks the main table once through ListRows.
 * With a key set, the walk reads only numbers and phantom flags and fetches each matching record
 * by number. Without one, the walk reads every exported column and skips phantom records.
 * ExportedRecordColumns fixes the single column list used by the header and by every row, while
 * CsvField and JsonString quote each value.
 */
#include "reports/RecordExport.h"

#include <cstdio>
#include <optional>

#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"

namespace pellmora {

QStringList ExportedRecordColumns(TMainDataModule& dm) {
    QStringList columns;
    for (const QString& name : dm.Store().RecordColumns()) {
        // Pictures and subtitles are binary: no place in a text export.
        if (!name.endsWith("_MIME", Qt::CaseInsensitive)) columns << name;
    }
    return columns;
}

QByteArray CsvField(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    // A field is quoted only when it needs to be. For example, a,b becomes "a,b", and say "hi"
    // becomes "say ""hi""".
    if (!utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\r') && !utf8.contains('\n'))
        return utf8;
    utf8.replace("\"", "\"\"");
    return '"' + utf8 + '"';
}

QByteArray JsonString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char ch : utf8) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

bool ExportRecords(TMainDataModule& dm, TRecordFormat format,
                   const std::optional<QSet<QString>>& keys,
                   const std::function<bool(const QByteArray&)>& sink,
                   const TExportProgress& progress) {
    TCatalogueStore& store = dm.Store();
    const QStringList columns = ExportedRecordColumns(dm);
    // The store is counted only when there is a progress callback to report to.
    const qint64 total = progress ? store.Count() : 0;

    QByteArray buffer;
    if (format == TRecordFormat::Csv) {
        QByteArrayList head;
        for (const QString& c : columns) head << CsvField(c);
        buffer = head.join(',') + "\r\n";
    } else {
        buffer = "[";
    }
    bool first = true;
    qint64 done = 0;
    const auto flush = [&](bool always) {
        // The buffer goes to sink once it reaches 1 << 20 bytes (1 MiB), and again at the end
        // whatever its size.
        if (!always && buffer.size() < (1 << 20)) return true;
        const bool ok = sink(buffer);
        buffer.clear();
        return ok;
    };
    // The record's exported columns, from column at of rec on.
    const auto add = [&](const TStoreRow& rec, int at) {
        if (format == TRecordFormat::Csv) {
            for (int i = 0; i < columns.size(); ++i) {
                if (i > 0) buffer += ',';
                // A null column is written as an empty field, the same as an empty string.
                if (!rec.IsNull(at + i)) buffer += CsvField(rec.Text(at + i));
            }
            buffer += "\r\n";
        } else {
            buffer += first ? "\n{" : ",\n{";
            for (int i = 0; i < columns.size(); ++i) {
                if (i > 0) buffer += ',';
                buffer += JsonString(columns[i]) + ':';
                const QVariant v = rec.Value(at + i);
                if (v.isNull())
                    buffer += "null";
                else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                    buffer += QByteArray::number(v.toLongLong());
                else if (v.typeId() == QMetaType::Double)
                    buffer += QByteArray::number(v.toDouble(), 'g', 17);
                else
                    buffer += JsonString(rec.Text(at + i));
            }
            buffer += '}';
        }
        first = false;
    };
    // A key list picks a few records: the walk reads numbers only and each record by
    // number. All records come in the walk itself: on a server a statement per record
    // is a round trip each.
    const QStringList walked =
        keys ? QStringList{"N", "PHANTOM"} : QStringList{"N", "PHANTOM"} + columns;
    bool stopped = false;
    store.ListRows(walked, {}, [&](const TStoreRow& rows) {
        ++done;
        // Progress is reported on every 256th walked row, skipped rows included. A false from
        // progress stops the walk and the export.
        if (progress && (done & 255) == 0 && !progress(done, total)) return !(stopped = true);
        // Column 0 of the walk is N and column 1 is PHANTOM. With keys, a row whose N is not in
        // the set is skipped. Without keys, a phantom row is skipped.
        if (keys ? !keys->contains(rows.Text(0)) : rows.Int(1) != 0) return true;
        if (keys) {
            TRowFilter one;
            one.numbers = QList<qint64>{rows.Int(0)};
            store.ListRows(columns, one, [&](const TStoreRow& rec) {
                add(rec, 0);
                return true;
            });
        } else {
            // The exported columns begin at index 2, after N and PHANTOM.
            add(rows, 2);
        }
        if (!flush(false)) return !(stopped = true);
        return true;
    });
    if (stopped) return false;
    if (progress && !progress(done, total)) return false;
    // An export with no records closes as "[]". Otherwise the closing bracket goes on its own line
    // after the last object.
    if (format == TRecordFormat::Json) buffer += first ? "]\n" : "\n]\n";
    return flush(true);
}

}  // namespace pellmora
