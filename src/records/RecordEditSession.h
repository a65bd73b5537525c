#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

namespace pellmora {

class TMainDataModule;

// The edit of MainTable's current row behind the record edit dialog: it reads
// and changes the row's columns, stores or drops a row before another one is
// shown, and keeps the changes of a row the catalogue refused so that the user
// can try again. A failed step leaves its reason in Error().
//
// On a catalogue server it remembers the version of the row it shows, and a row
// is stored only over that version: when another client changed the row
// meanwhile, nothing is stored and LastConflict() tells the caller, who asks
// the user to Reload, Overwrite or go back to the edit.
class TRecordEditSession {
public:
    explicit TRecordEditSession(TMainDataModule& dm);

    // A new showing of the dialog with the row on display: nothing typed yet.
    void Start();
    bool Modified() const { return modified_; }

    // Why the last store stored nothing, when another client is the reason.
    enum class Conflict { None, Changed, Deleted };
    Conflict LastConflict() const { return conflict_; }
    // The question or message for the user about LastConflict().
    QString ConflictText() const;
    // After a conflict: drops what was typed and shows the row as it is stored now.
    // False when the row cannot be read (it may be gone: see LastConflict()).
    [[nodiscard]] bool Reload();
    // After a conflict: stores what was typed over the other change. False as Store.
    [[nodiscard]] bool Overwrite();
    // After the row was deleted by another client: drops what was typed.
    void Drop();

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
    // Goes back to the record of the last Locate to store changes typed since it was
    // shown: nothing typed here yet, and its version stays the one it was shown with.
    [[nodiscard]] bool Resume(const QString& number);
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
    bool moveTo(const QString& number);
    // Takes the version of the row on display, as it is shown now.
    void remember();

    TMainDataModule& dm_;
    bool modified_ = false;
    QString error_;
    std::optional<qint64> version_;
    QString shownName_;  // names the record in a question about another client's change
    Conflict conflict_ = Conflict::None;
};

}  // namespace pellmora
