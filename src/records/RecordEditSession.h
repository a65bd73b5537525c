#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace pellmora {

class TMainDataModule;

// The edit of MainTable's current row behind the record edit dialog: it reads
// and changes the row's columns, stores or drops a row before another one is
// shown, and keeps the changes of a row the catalogue refused so that the user
// can try again. A failed step leaves its reason in Error().
class TRecordEditSession {
public:
    explicit TRecordEditSession(TMainDataModule& dm);

    // A new showing of the dialog: nothing typed yet.
    void Start() { modified_ = false; }
    bool Modified() const { return modified_; }

    // The column of the row on display; null when there is no row or it cannot be read.
    QVariant Value(const QString& column) const;
    // Puts the row into edit and changes the column; false when the row refused it.
    bool SetValue(const QString& column, const QVariant& value);
    // MOVIE_CREATE_DATE and MOVIE_CAST_DATE; invalid when unset or unreadable.
    QDateTime DateValue(const QString& column) const;

    // Before another record is shown: stores the row when something was typed, else
    // drops its edit state. False when the catalogue refused the row: it stays in
    // edit with every change.
    [[nodiscard]] bool Settle();
    // "OK": stores a row being edited or inserted. False when the catalogue refused
    // it: the row stays in edit or insert with every change.
    [[nodiscard]] bool Store();
    // Shows the record of that number. False when it is gone or cannot be read: the
    // row on display stays.
    [[nodiscard]] bool Locate(const QString& number);
    // Replaces the row's file and technical information by those of the file and
    // stores it at once. False when the file could not be read into the row or
    // the row not stored; the row's edit is then dropped.
    [[nodiscard]] bool AssignFile(const QString& path);

    QString Error() const { return error_; }

    // The INFO text as (parameter, value) rows: one per line, split at the first "=".
    static QList<QPair<QString, QString>> InfoRows(const QString& info);
    // "adCRC: $" and the fingerprint as eight hexadecimal digits.
    static QString CrcText(const QVariant& crc);

private:
    bool post();
    void cancel();

    TMainDataModule& dm_;
    bool modified_ = false;
    QString error_;
};

}  // namespace pellmora
