#pragma once

#include "catalogue/RecordEditor.h"

namespace pellmora {

// The program's record edit dialog. Until the editor window exists nothing is
// posted: every edit is cancelled, as the data module expects of a "Cancel".
class QtRecordEditor : public TRecordEditor {
public:
    bool EditRecords(TMainDataModule&, const EditRecordsRequest&) override { return false; }
};

}  // namespace pellmora
