#pragma once

#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace pellmora {

class Prompter;
class TIniConfig;
class TMainDataModule;
class TReportOpener;

// The list export as the main window runs it: the save dialog, the report
// written with progress and Stop, then shown in the desktop's browser.
class THtmlExportCommand {
public:
    THtmlExportCommand(TIniConfig& config, TMainDataModule& dm, Prompter& prompter,
                       TReportOpener& opener, QWidget* parent);
    ~THtmlExportCommand();

    // keys gives the record numbers of the list's rows to write, or nullopt for
    // every record that is not phantom; it is asked after the file is chosen.
    // True when a report was written.
    bool ExportListToHtml(const std::function<std::optional<QStringList>()>& keys);

private:
    // Tells where the report was written when no program showed it.
    void ReportNotShown(const QString& file, const QString& reason);

    TIniConfig& config_;
    TMainDataModule& dm_;
    Prompter& prompter_;
    TReportOpener& opener_;
    QWidget* parent_;
};

}  // namespace pellmora
