/*
 * Tracks the edit of the main table's current row for the record dialog. Start or Locate take the
 * row's version and name through remember, SetValue puts the row into edit and marks it modified,
 * and Settle or Store post it over the remembered version. A post refused because another client
 * changed or deleted the row sets the conflict and error text and keeps the edit, so the caller
 * can go on with Reload, Overwrite or Drop. Database failures in these steps are caught and
 * logged, and come back as a false result or a null value, with their text kept in error_.
 */
#include "records/RecordEditSession.h"

#include <QDateTime>

#include "catalogue/DataUnit.h"
#include "platform/Logging.h"

namespace pellmora {

TRecordEditSession::TRecordEditSession(TMainDataModule& dm) : dm_(dm) {}

void TRecordEditSession::Start() {
    modified_ = false;
    remember();
}

void TRecordEditSession::remember() {
    conflict_ = Conflict::None;
    try {
        // A closed table leaves no version, and shownName_ then keeps whatever it held before.
        version_ = dm_.MainTable.Active() ? dm_.MainTable.RowVersion() : std::nullopt;
        if (version_) shownName_ = Value("NAME").toString();
    } catch (const EDbError& e) {
        // Stored without a version, the row can only be refused as gone.
        qCWarning(lcRecords) << "cannot read the record's version:" << e.text();
        version_.reset();
    }
}

QString TRecordEditSession::ConflictText() const {
    // The name the record had when it was shown, not what was typed or stored since.
    QString name = shownName_;
    // An empty remembered name, for instance after a closed table, falls back to the name the row
    // holds now.
    if (name.isEmpty()) name = Value("NAME").toString();
    if (conflict_ == Conflict::Deleted)
        return QString(
                   "The record \"%1\" was deleted by someone else since you opened it. "
                   "Your changes cannot be stored.")
            .arg(name);
    return QString(
               "The record \"%1\" was changed by someone else since you opened it.\n\n"
               "Reload: show their values and drop your changes.\n"
               "Overwrite: store your values over theirs.\n"
               "Cancel: go back to your changes.")
        .arg(name);
}

bool TRecordEditSession::Reload() {
    // Cancelling first makes the row show its stored values again. The version is then read from
    // that stored row, so a later store goes over the other client's change.
    cancel();
    modified_ = false;
    try {
        conflict_ = Conflict::None;
        version_ = dm_.MainTable.RowVersion();
        error_.clear();
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "the record cannot be read again:" << e.text();
        // conflict_ was reset just before, so any read failure other than a gone row leaves it
        // None.
        if (e.code() == kDbRowGone) conflict_ = Conflict::Deleted;
        error_ = e.text();
        return false;
    }
}

bool TRecordEditSession::Overwrite() {
    try {
        // The row's edit and changes stay; only the version to store over moves on.
        version_ = dm_.MainTable.RowVersion();
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "the record cannot be read again:" << e.text();
        // Unlike Reload, conflict_ is not reset here, so other read failures keep the conflict
        // that led to the overwrite.
        if (e.code() == kDbRowGone) conflict_ = Conflict::Deleted;
        error_ = e.text();
        return false;
    }
    // Store posts over the version just read; a client that changed the row again in between
    // causes a new conflict.
    return Store();
}

void TRecordEditSession::Drop() {
    cancel();
    modified_ = false;
    // Clearing the version leaves nothing of the dropped row remembered until the next Start or
    // Locate.
    version_.reset();
}

QVariant TRecordEditSession::Value(const QString& column) const {
    try {
        TDbTable& t = dm_.MainTable;
        // Past the last row there is no current record, but a row being inserted is past the end
        // and its fields can still be read.
        if (!t.Active() || (t.Eof() && t.State() != DataSetState::Insert)) return QVariant();
        return t.FieldByName(column).Value();
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "cannot read" << column << ":" << e.text();
        return QVariant();
    }
}

QDateTime TRecordEditSession::DateValue(const QString& column) const {
    try {
        // Unlike Value, this reads the field whatever the table's state, so a closed table ends up
        // here as a logged error.
        return dm_.MainTable.FieldByName(column).AsDateTime();
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "the record's date" << column << "cannot be read:" << e.text();
        return QDateTime();
    }
}

bool TRecordEditSession::SetValue(const QString& column, const QVariant& value) {
    try {
        dm_.MainTable.Edit();
        dm_.MainTable.FieldByName(column).SetValue(value);
        // Set only after the field took the value, so a refused value does not count as something
        // typed.
        modified_ = true;
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "cannot change" << column << ":" << e.text();
        return false;
    }
}

bool TRecordEditSession::post() {
    TDbTable& t = dm_.MainTable;
    try {
        conflict_ = Conflict::None;
        // The catalogue refuses the post when the stored row no longer has version_.
        t.PostOver(version_);
        error_.clear();
        // The version moved on with our own update.
        remember();
        return true;
    } catch (const EDbError& e) {
        // A refused post keeps the row's state and changes: the user may try again.
        qCWarning(lcRecords) << "the record cannot be stored:" << e.text();
        // Errors with any other code leave conflict_ at None, which was set at the start of the
        // post.
        if (e.code() == kDbRowChanged) conflict_ = Conflict::Changed;
        if (e.code() == kDbRowGone) conflict_ = Conflict::Deleted;
        error_ = e.text();
        return false;
    }
}

void TRecordEditSession::cancel() {
    try {
        dm_.MainTable.Cancel();
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "cancelling the record edit failed:" << e.text();
    }
}

bool TRecordEditSession::Settle() {
    const DataSetState state = dm_.MainTable.State();
    // A row that is only being browsed has nothing to store or drop.
    if (state != DataSetState::Edit && state != DataSetState::Insert) return true;
    if (!modified_) {
        // The row is in edit without a typed change, for instance when SetValue got the row into
        // edit but the field refused the value, so the edit state is simply dropped.
        cancel();
        return true;
    }
    if (!post()) return false;
    modified_ = false;
    return true;
}

bool TRecordEditSession::Store() {
    const DataSetState state = dm_.MainTable.State();
    // Unlike Settle, a row in edit or insert is posted even when modified_ is false.
    if (state != DataSetState::Edit && state != DataSetState::Insert) return true;
    if (!post()) return false;
    modified_ = false;
    return true;
}

bool TRecordEditSession::Locate(const QString& number) {
    if (!moveTo(number)) return false;
    // The version is taken only after a successful move, so a failed Locate keeps both the old row
    // and its version.
    remember();
    return true;
}

bool TRecordEditSession::Resume(const QString& number) {
    modified_ = false;
    // remember is not called, so the version stays the one the row was shown with, and changes
    // typed since then are still checked against it.
    return moveTo(number);
}

bool TRecordEditSession::moveTo(const QString& number) {
    try {
        // Nothing else opens the main table for us any more: readers go through the store.
        if (!dm_.MainTable.Active() && !dm_.ReopenCatalogueTables())
            throw EDbError("The catalogue's records cannot be read");
        // The record is searched for by its number in column N.
        if (dm_.MainTable.Locate("N", number)) {
            error_.clear();
            return true;
        }
        qCWarning(lcRecords) << "record" << number << "is no longer in the catalogue";
        error_ = QString("Record %1 is no longer in the catalogue.").arg(number);
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "cannot move to a record:" << e.text();
        error_ = e.text();
    }
    return false;
}

bool TRecordEditSession::AssignFile(const QString& path) {
    TDbTable& t = dm_.MainTable;
    bool ok = false;
    try {
        if (t.State() == DataSetState::Edit || t.State() == DataSetState::Insert)
            t.PostOver(version_);
        modified_ = false;
        t.Edit();
        // When no filler is set, ok stays false and the edit is cancelled below.
        ok = dm_.FillRecordFromFile && dm_.FillRecordFromFile(dm_, path);
        if (ok) t.Post();
        error_.clear();
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "assigning a file failed:" << e.text();
        error_ = e.text();
        ok = false;
    }
    if (!ok) {
        try {
            // After a failure this drops the whole edit. That includes typed changes, when it was
            // the first post that failed.
            t.Cancel();
        } catch (const EDbError& e) {
            qCWarning(lcRecords) << "cancelling the file assignment failed:" << e.text();
        }
    }
    // Taken even after a failure, so the version and name match the row as it is shown now.
    remember();
    return ok;
}

QList<QPair<QString, QString>> TRecordEditSession::InfoRows(const QString& info) {
    QList<QPair<QString, QString>> rows;
    // Example: "Codec=H.264\r\nBare\r\na=b=c" gives ("Codec","H.264"), ("Bare","") and
    // ("a","b=c"); empty lines give no row.
    for (const QString& line : info.split("\r\n", Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf('=');
        rows.append(eq < 0 ? qMakePair(line, QString())
                           : qMakePair(line.left(eq), line.mid(eq + 1)));
    }
    return rows;
}

QString TRecordEditSession::CrcText(const QVariant& crc) {
    // A null value becomes -1, which is 0xFFFFFFFF as an unsigned 32-bit value, so the text is
    // "adCRC: $FFFFFFFF". 255 gives "adCRC: $000000FF", and larger values keep only their low 32
    // bits.
    const auto value = static_cast<quint32>(crc.isNull() ? -1 : crc.toLongLong());
    return "adCRC: $" + QString("%1").arg(value, 8, 16, QChar('0')).toUpper();
}

}  // namespace pellmora
