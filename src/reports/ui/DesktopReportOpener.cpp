#include "reports/ui/DesktopReportOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace pellmora {

bool TDesktopReportOpener::OpenReport(const QString& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

}  // namespace pellmora
