#include "records/RecordEditSession.h"

#include <QDateTime>

#include "catalogue/DataUnit.h"
#include "platform/Logging.h"

namespace pellmora {

TRecordEditSession::TRecordEditSession(TMainDataModule& dm) : dm_(dm) {}

QVariant TRecordEditSession::Value(const QString& column) const {
    try {
        TDbTable& t = dm_.MainTable;
        if (!t.Active() || (t.Eof() && t.State() != DataSetState::Insert)) return QVariant();
        return t.FieldByName(column).Value();
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "cannot read" << column << ":" << e.text();
        return QVariant();
    }
}

QDateTime TRecordEditSession::DateValue(const QString& column) const {
    try {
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
        modified_ = true;
        return true;
    } catch (const EDbError& e) {
        qCWarning(lcRecords) << "cannot change" << column << ":" << e.text();
        return false;
    }
}

bool TRecordEditSession::post() {
    try {
        dm_.MainTable.Post();
        error_.clear();
        return true;
    } catch (const EDbError& e) {
        // A refused post keeps the row's state and changes: the user may try again.
        qCWarning(lcRecords) << "the record cannot be stored:" << e.text();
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
    if (state != DataSetState::Edit && state != DataSetState::Insert) return true;
    if (!modified_) {
        cancel();
        return true;
    }
    if (!post()) return false;
    modified_ = false;
    return true;
}

bool TRecordEditSession::Store() {
    const DataSetState state = dm_.MainTable.State();
    if (state != DataSetState::Edit && state != DataSetState::Insert) return true;
    if (!post()) return false;
    modified_ = false;
    return true;
}

bool TRecordEditSession::Locate(const QString& number) {
    try {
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
        if (t.State() == DataSetState::Edit || t.State() == DataSetState::Insert) t.Post();
        modified_ = false;
        t.Edit();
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
            t.Cancel();
        } catch (const EDbError& e) {
            qCWarning(lcRecords) << "cancelling the file assignment failed:" << e.text();
        }
    }
    return ok;
}

QList<QPair<QString, QString>> TRecordEditSession::InfoRows(const QString& info) {
    QList<QPair<QString, QString>> rows;
    for (const QString& line : info.split("\r\n", Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf('=');
        rows.append(eq < 0 ? qMakePair(line, QString())
                           : qMakePair(line.left(eq), line.mid(eq + 1)));
    }
    return rows;
}

QString TRecordEditSession::CrcText(const QVariant& crc) {
    const auto value = static_cast<quint32>(crc.isNull() ? -1 : crc.toLongLong());
    return "adCRC: $" + QString("%1").arg(value, 8, 16, QChar('0')).toUpper();
}

}  // namespace pellmora
