/*
 * Splits the codec list text into rows by cutting each line at its first three semicolons, and
 * builds the codecs caption from a version string.
 */
#include "net/CodecList.h"

#include <QStringList>

namespace pellmora {

QList<TCodecRow> SplitCodecList(const QString& codecs) {
    QString text = codecs;
    // CRLF and lone CR both become LF, so "a;b\r\nc" and "a;b\rc" both split into the lines "a;b"
    // and "c".
    text.replace("\r\n", "\n").replace('\r', '\n');
    QStringList lines = text.split('\n');
    // A list that ends its last line has no row after it.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    QList<TCodecRow> rows;
    for (const QString& line : lines) {
        TCodecRow r;
        int semi = line.indexOf(';');
        // A line without a semicolon is all id, and an empty line inside the list becomes a row
        // with every field empty.
        if (semi < 0) {
            r.id = line;
            rows.append(r);
            continue;
        }
        r.id = line.left(semi);
        QString rest = line.mid(semi + 1);
        semi = rest.indexOf(';');
        if (semi >= 0) {
            r.name = rest.left(semi);
            rest = rest.mid(semi + 1);
            semi = rest.indexOf(';');
            if (semi >= 0) {
                r.codec = rest.left(semi);
                // The fourth field takes the rest of the line, semicolons included, so "1;N;C;u;v"
                // gives the url "u;v".
                r.url = rest.mid(semi + 1);
            }
        }
        rows.append(r);
    }
    return rows;
}

QString CodecsCaption(const QString& version) {
    const int http = version.indexOf("http:");
    // Example: in "2.1 - http:..." the "http:" starts at 6, so left(3) keeps "2.1" and gives
    // "Codecs [2.1]". An index below 3 is clamped to 0, which leaves the brackets empty.
    return "Codecs [" + (http < 0 ? version : version.left(std::max(0, http - 3))) + "]";
}

}  // namespace pellmora
