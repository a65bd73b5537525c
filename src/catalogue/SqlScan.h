#pragma once

#include <QString>
#include <QStringView>

namespace pellmora::sql {

// The pieces of a statement's text, as both engines' rewriting of the file
// engine's SQL needs them: nothing inside quotes is ever taken for a word.
enum class Piece {
    Text,   // a quoted text, '...', with its quotes
    Name,   // a quoted name, "...", [...] or `...`, with its quotes
    Word,   // letters, digits and "_", starting with a letter or "_"
    Other,  // any other single character
};

// Calls emit(piece, text) for each piece of sql in order; an unclosed quote runs
// to the end.
template <typename Emit>
void Scan(const QString& sql, Emit&& emit) {
    const QStringView all(sql);
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"' || c == '[' || c == '`') {
            const QChar close = c == '[' ? QChar(']') : c;
            const qsizetype end = sql.indexOf(close, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            emit(c == '\'' ? Piece::Text : Piece::Name, all.mid(i, stop - i));
            i = stop;
        } else if (c.isLetter() || c == '_') {
            qsizetype j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_')) ++j;
            emit(Piece::Word, all.mid(i, j - i));
            i = j;
        } else {
            emit(Piece::Other, all.mid(i, 1));
            ++i;
        }
    }
}

}  // namespace pellmora::sql
