#pragma once

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "catalogue/RecordEditor.h"

class QWidget;

namespace pellmora {

class Prompter;
class TfrmEditData;

// The record edit dialog behind the data module's record operations. One
// dialog is made on first use and reused for every edit.
class QtRecordEditor : public TRecordEditor {
public:
    explicit QtRecordEditor(Prompter& prompter);
    ~QtRecordEditor() override;

    bool EditRecords(TMainDataModule& dm, const EditRecordsRequest& request) override;

    // The main window's category list and last import folder.
    std::function<QStringList()> CategoryList;
    std::function<QString()> LastImportFolder;
    QWidget* Parent = nullptr;

    // The dialog of the last edit (none before the first).
    TfrmEditData* Dialog() const;

private:
    Prompter& prompter_;
    TMainDataModule* dm_ = nullptr;
    // Its parent window may delete it first.
    QPointer<TfrmEditData> dialog_;
};

}  // namespace pellmora
