#pragma once

#include <QList>
#include <functional>

#include "catalogue/RecordEditor.h"

namespace pellmora::test {

// Records every opening of the record edit dialog; answers Cancel unless onEdit says otherwise.
class ScriptedRecordEditor : public TRecordEditor {
public:
    QList<EditRecordsRequest> edits;
    std::function<bool(TMainDataModule&, const EditRecordsRequest&)> onEdit;

    bool EditRecords(TMainDataModule& dm, const EditRecordsRequest& r) override {
        edits.append(r);
        return onEdit ? onEdit(dm, r) : false;
    }
};

}  // namespace pellmora::test
