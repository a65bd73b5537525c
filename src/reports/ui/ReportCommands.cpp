/*
 * Routes the main window's report commands to the HTML export and to two modal windows. The three
 * export handlers differ only in the flags they pass to ExportListToHtml. Its callback turns the
 * main list into record keys: the Number of every row, or only of the selected rows. When not
 * asked to use the list, the callback returns no list at all, and the export then covers every
 * record that is not phantom. The statistics and information pages each open as a modal dialog
 * over the window.
 */
#include "reports/ui/ReportCommands.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include "browser/MainListModel.h"
#include "reports/ui/DBInfoUnit.h"
#include "reports/ui/StatsUnit.h"

namespace pellmora {

TReportCommands::TReportCommands(const Services& services, QAbstractItemView* list,
                                 TMainListModel* model, QWidget* window)
    : QObject(window),
      s_(services),
      list_(list),
      model_(model),
      window_(window),
      export_(services.config, services.dm, services.prompter, opener_, window) {
    setObjectName("ReportCommands");
}

void TReportCommands::ExportHtmlItemClick() { ExportListToHtml(false, false); }
void TReportCommands::ExportFilteredItemClick() { ExportListToHtml(true, false); }
void TReportCommands::SelectedToHtmlClick() { ExportListToHtml(true, true); }

void TReportCommands::ExportListToHtml(bool fromList, bool onlySelected) {
    // Returning std::nullopt means that no list of keys was given. An empty QStringList means that
    // a list was given but holds no rows.
    export_.ExportListToHtml([&]() -> std::optional<QStringList> {
        if (!fromList) return std::nullopt;
        QStringList keys;
        const QItemSelectionModel* selection = list_ ? list_->selectionModel() : nullptr;
        // A null model gives an empty list, and so does onlySelected without a list or selection
        // model. Neither case falls back to the whole catalogue.
        for (int r = 0; model_ && r < model_->rowCount(); ++r)
            if (!onlySelected || (selection && selection->isRowSelected(r, QModelIndex())))
                keys << model_->Row(r).Info.Number();
        return keys;
    });
}

void TReportCommands::StatisticsItemClick() {
    TfrmStats stats(s_.dm, s_.config, s_.prompter, window_);
    stats.exec();
}

void TReportCommands::InformationItemClick() {
    TfrmDBInfo info(s_.dm, s_.config, s_.prompter, window_);
    info.exec();
}

}  // namespace pellmora
