#pragma once

#include <QObject>

#include "reports/ReportOpener.h"

namespace pellmora {

// Opens a report with the desktop's program for its type; a program that cannot
// be found or fails is told through Failed.
class TDesktopReportOpener : public TReportOpener {
public:
    bool OpenReport(const QString& file) override;

private:
    QObject owner_;  // of the opener's processes
};

}  // namespace pellmora
