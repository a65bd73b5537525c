#pragma once

#include <QString>
#include <functional>

namespace pellmora {

// Shows a written report in the desktop's program for it (a web browser for
// an HTML file). The program opens it through the desktop; tests record it.
class TReportOpener {
public:
    virtual ~TReportOpener() = default;
    // False when the desktop has no program for the file.
    virtual bool OpenReport(const QString& file) = 0;
    // Told when an opening that began fails later: the file and why.
    std::function<void(const QString& file, const QString& reason)> Failed;
};

}  // namespace pellmora
