#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace pellmora {

class TMainDataModule;

// The record edit dialog: one record (MainTable's current row) or several
// records listed as (caption, record number).
struct EditRecordsRequest {
    bool several = false;
    QList<QPair<QString, QString>> entries;
};

// Opens the record edit dialog over the data module's MainTable; the records
// subsystem implements it, the program wires it in.
class TRecordEditor {
public:
    virtual ~TRecordEditor() = default;
    // True when the user left the dialog with "OK".
    virtual bool EditRecords(TMainDataModule& dm, const EditRecordsRequest& request) = 0;
};

}  // namespace pellmora
