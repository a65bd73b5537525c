#pragma once

#include <QObject>

#include "reports/ui/DesktopReportOpener.h"
#include "reports/ui/HtmlExportCommand.h"

class QAbstractItemView;
class QWidget;

namespace pellmora {

class Prompter;
class TIniConfig;
class TMainDataModule;
class TMainListModel;

// The main window's report commands: the list export, statistics and the
// database information page.
class TReportCommands : public QObject {
    Q_OBJECT
public:
    struct Services {
        TIniConfig& config;
        TMainDataModule& dm;
        Prompter& prompter;
    };
    // list and model: the main list, whose rows and selection the exports take.
    TReportCommands(const Services& services, QAbstractItemView* list, TMainListModel* model,
                    QWidget* window);

    void ExportHtmlItemClick();      // every record that is not phantom
    void ExportFilteredItemClick();  // the rows of the list
    void SelectedToHtmlClick();      // the selected rows of the list
    void StatisticsItemClick();
    void InformationItemClick();

    // fromList: the rows of the main list (onlySelected: the selected ones)
    // instead of every record that is not phantom.
    void ExportListToHtml(bool fromList, bool onlySelected);

private:
    Services s_;
    QAbstractItemView* list_;
    TMainListModel* model_;
    QWidget* window_;
    TDesktopReportOpener opener_;
    THtmlExportCommand export_;
};

}  // namespace pellmora
