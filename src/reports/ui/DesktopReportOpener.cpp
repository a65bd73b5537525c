/*
 * Passes a report to the desktop opener and hands each failure reason, with the file, to Failed
 * when it is set.
 */
#include "reports/ui/DesktopReportOpener.h"

#include "records/ui/RecordActions.h"

namespace pellmora {

bool TDesktopReportOpener::OpenReport(const QString& file) {
    return OpenWithDesktop(file, &owner_, [this, file](const QString& reason) {
        if (Failed) Failed(file, reason);
    });
}

}  // namespace pellmora
