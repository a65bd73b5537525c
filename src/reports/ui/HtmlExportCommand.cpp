/*
 * Runs the list export from file choice to display. The save name is asked first, then the keys,
 * then the report bytes are built under a progress window, written to the chosen file and handed
 * to the report opener. The opener's Failed callback points at this command for its lifetime and
 * is cleared in the destructor, so a failure the opener reports later still reaches the user as a
 * warning naming the written file.
 */
#include "reports/ui/HtmlExportCommand.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>

#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "app/ui/HtmlView.h"
#include "app/ui/WorkProgress.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/DataUnit.h"
#include "platform/Logging.h"
#include "records/ui/RecordActions.h"
#include "reports/HtmlListExport.h"
#include "reports/HtmlUtils.h"
#include "reports/ReportOpener.h"

namespace pellmora {

THtmlExportCommand::THtmlExportCommand(TIniConfig& config, TMainDataModule& dm, Prompter& prompter,
                                       TReportOpener& opener, QWidget* parent)
    : config_(config), dm_(dm), prompter_(prompter), opener_(opener), parent_(parent) {
    opener_.Failed = [this](const QString& file, const QString& reason) {
        ReportNotShown(file, reason);
    };
}

THtmlExportCommand::~THtmlExportCommand() { opener_.Failed = nullptr; }

bool THtmlExportCommand::ExportListToHtml(const std::function<std::optional<QStringList>()>& keys) {
    FileDialogRequest r;
    r.mode = FileDialogRequest::SaveFile;
    r.filter = "HTML files (*.htm *.html);;All files (*)";
    r.fileName = "pm_report";
    const QString file = ChooseSaveName(prompter_, r, "htm");
    if (file.isEmpty()) return false;

    TListExportRequest request;
    if (const std::optional<QStringList> list = keys ? keys() : std::nullopt) {
        QSet<QString> set;
        // Keys are cut to 128 characters and gathered in a set, so duplicates collapse; an empty
        // keys function or a nullopt answer leaves request.keys unset.
        for (const QString& k : *list) set.insert(k.left(128));
        request.keys = std::move(set);
    }
    if (!dm_.ReopenCatalogueTables())
        qCWarning(lcReports) << "the catalogue tables could not be reopened for the export";
    request.charset = config_.InfoSheetDefCharset;
    request.date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    request.homeSite = kHomeSite;

    TWorkProgress progress(parent_, "Writing the report...", "Report...", "ExportProgress");
    // BuildListFile reports done and total through this callback and gets back progress.Step's
    // answer.
    const TExportProgress report = [&](qint64 done, qint64 total) {
        return progress.Step(done, total);
    };
    std::optional<QByteArray> bytes;
    try {
        bytes = BuildListFile(dm_, request, report);
    } catch (const EDbError& e) {
        // The progress window is closed on every path before any message is shown.
        progress.Close();
        prompter_.message(e.text(), "Error...", MsgIcon::Error);
        return false;
    }
    progress.Close();
    if (!bytes) return false;  // stopped: nothing is written
    QString why;
    if (!WriteReportFile(file, *bytes, &why)) {
        prompter_.message(QString("Cannot create file \"%1\".\r\n%2").arg(file, why), "Error...",
                          MsgIcon::Error);
        return false;
    }
    // A false return means no program was started, so the generic reason is given; the report
    // still counts as written and true is returned.
    if (!opener_.OpenReport(file)) ReportNotShown(file, NoOpenerReason());
    return true;
}

void THtmlExportCommand::ReportNotShown(const QString& file, const QString& reason) {
    qCWarning(lcReports) << "the desktop did not show the report";
    prompter_.message(
        "The report was written to:\r\n" + file + "\r\n\r\nNo program opened it. " + reason,
        "Caution...", MsgIcon::Warning);
}

}  // namespace pellmora
