#include "records/ui/QtRecordEditor.h"

#include "records/ui/EditDataUnit.h"

namespace pellmora {

QtRecordEditor::QtRecordEditor(Prompter& prompter) : prompter_(prompter) {}

QtRecordEditor::~QtRecordEditor() = default;

bool QtRecordEditor::EditRecords(TMainDataModule& dm, const EditRecordsRequest& request) {
    if (!dialog_ || dm_ != &dm) {
        dialog_ = std::make_unique<TfrmEditData>(dm, prompter_, Parent);
        dm_ = &dm;
    }
    dialog_->CategoryList = CategoryList;
    dialog_->LastImportFolder = LastImportFolder;
    dialog_->SetMode(request.several);
    if (request.several) dialog_->FillRecordList(request.entries);
    return dialog_->ShowModal();
}

}  // namespace pellmora
