#pragma once

#include "reports/ReportOpener.h"

namespace pellmora {

// Opens a report with the desktop's program for its type.
class TDesktopReportOpener : public TReportOpener {
public:
    bool OpenReport(const QString& file) override;
};

}  // namespace pellmora
