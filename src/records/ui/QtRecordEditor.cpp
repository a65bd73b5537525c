/*
 * Serves record-edit requests with one modal TfrmEditData, kept between edits and made anew when
 * the data module changes or the dialog is gone.
 */
#include "records/ui/QtRecordEditor.h"

#include "records/ui/EditDataUnit.h"

namespace pellmora {

QtRecordEditor::QtRecordEditor(Prompter& prompter) : prompter_(prompter) {}

// dialog_ reads null once the parent window has deleted the dialog, and deleting null does
// nothing.
QtRecordEditor::~QtRecordEditor() { delete dialog_.data(); }

TfrmEditData* QtRecordEditor::Dialog() const { return dialog_.data(); }

bool QtRecordEditor::EditRecords(TMainDataModule& dm, const EditRecordsRequest& request) {
    if (!dialog_ || dm_ != &dm) {
        delete dialog_.data();
        dialog_ = new TfrmEditData(dm, prompter_, Parent);
        dm_ = &dm;
    }
    dialog_->CategoryList = CategoryList;
    dialog_->LastImportFolder = LastImportFolder;
    dialog_->SetMode(request.several);
    if (request.several) dialog_->FillRecordList(request.entries);
    return dialog_->ShowModal();
}

}  // namespace pellmora
