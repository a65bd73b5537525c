/*
 * Runs the location-choice and insert-disc dialogs modally over the parent window, after releasing
 * the prompter's splash. SelectSource gives -1 on cancel and the checked kind otherwise.
 */
#include "ingest/ui/QtSourceDialogs.h"

#include "app/Prompter.h"
#include "ingest/ui/CDInsertUnit.h"
#include "ingest/ui/SelSrcFileUnit.h"

namespace pellmora {

int QtSourceDialogs::SelectSource(const SourceChoice& choice) {
    prompter_.releaseSplash();
    TdlgSelSourceFile dlg(choice, parent_);
    return dlg.exec() == QDialog::Accepted ? dlg.CheckedKind() : -1;
}

bool QtSourceDialogs::AskForDisc(TDiscWaiter& waiter) {
    prompter_.releaseSplash();
    TdlgCdWait dlg(waiter, parent_);
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace pellmora
