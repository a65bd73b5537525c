#pragma once

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

#include "records/RecordEditSession.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace pellmora {

class Prompter;
class TCollapsePanel;
class TDescriptionTree;
class TIniConfig;
class TInfCustomGather;
class TInfHolder;
class TInfInternalWebGather;
class TMainDataModule;

// "Record...": a record's description, its fields for editing, and the web
// grabber that looks a film up by its title. The "Edit" and "Storage" tabs show
// the record selected in the main list; nothing is stored before "Apply".
class TfrmRecord : public QWidget {
    Q_OBJECT
public:
    TfrmRecord(TIniConfig& config, TMainDataModule& dm, Prompter& prompter,
               QWidget* parent = nullptr);
    // The grabber goes with the window; its workers are stopped and never report here.
    ~TfrmRecord() override;

    // The record selected in the main list, empty when none.
    std::function<QString()> SelectedRecord;
    // Reads the main list anew after a record was stored.
    std::function<void()> RefreshList;

    TInfInternalWebGather& Gather() const { return *gather_; }

    // The record on the "Edit" and "Storage" tabs, empty when none.
    QString BoundRecord() const { return bound_; }
    // Shows the list's selected record, unless the fields hold changes not applied.
    void FollowSelection();
    // Another catalogue was opened: the bound record belonged to the old one.
    void CatalogueOpened();
    void LoadRecord(const QString& number);
    // The field of a column on the "Edit" or "Storage" tab.
    QWidget* FieldWidget(const QString& column) const { return fieldWidgets_.value(column); }
    bool FieldsChanged() const;

    void GatherBtnClick();
    void InfTreeViewDblClick(QTreeWidgetItem* node);
    void RefreshPreview();
    void GrabAllClick();
    void GrabClick();
    void ApplyToRecordClick();
    void ApplyBtnClick();
    void RestoreBtnClick();
    // The image the busy indicator shows: 0 when idle, 1 to 8 in turn when busy.
    int IndicatorImage() const { return indicatorImage_; }

    QTabWidget* RecordPages = nullptr;
    TDescriptionTree* DisplayTree = nullptr;
    QComboBox* TitleBox = nullptr;
    QToolButton* GatherBtn = nullptr;
    QToolButton* OptionsBtn = nullptr;
    QMenu* StrategyMenu = nullptr;
    QMenu* MaxThreadsMenu = nullptr;
    QLabel* Indicator = nullptr;
    QTreeWidget* InfTreeView = nullptr;
    QPlainTextEdit* PreviewMemo = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* StatusPanel2 = nullptr;
    QMenu* TreePopup = nullptr;
    QList<TCollapsePanel*> EditPanels;
    QList<TCollapsePanel*> StoragePanels;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void detachGather();
    QWidget* buildGatherTab();
    QWidget* buildEditTab();
    QWidget* buildStorageTab();
    QWidget* buttonBar(const QString& prefix);
    QScrollArea* panelArea(const QList<TCollapsePanel*>& panels);
    void layOut(QScrollArea* area, const QList<TCollapsePanel*>& panels);
    void layOutColumns(QWidget* client);
    // A field bound to column, with how it is read and shown.
    void bind(const QString& column, QWidget* widget, std::function<QVariant()> get,
              std::function<void(const QVariant&)> set);
    QVariant fieldValue(const QString& column) const;
    // A one-line field bound to column.
    QLineEdit* boundLine(const QString& column);

    void GatherBusyChanged(TInfCustomGather& g);
    void GatherStatusChanged(TInfCustomGather& g);
    void GatherSearchEnded(TInfCustomGather& g);
    void GatherDetailsArrived(TInfCustomGather& g, int index, TInfHolder& result);
    void GatherAllDetailsDone(TInfCustomGather& g);
    void IndicatorTick();

    struct Field {
        std::function<QVariant()> get;
        std::function<void(const QVariant&)> set;
    };

    TIniConfig& config_;
    TMainDataModule& dm_;
    Prompter& prompter_;
    TRecordEditSession session_;
    std::unique_ptr<TInfInternalWebGather> gather_;
    QTimer* indicatorTimer_ = nullptr;
    int indicatorImage_ = 0;
    QList<QPixmap> indicatorImages_;
    QString bound_;
    QHash<QString, Field> fields_;
    QHash<QString, QWidget*> fieldWidgets_;
    QHash<QString, QVariant> loaded_;
    QHash<QWidget*, QList<QWidget*>> columns_;  // two-column panel clients: left, right
    QWidget* notesClient_ = nullptr;
    QWidget* movieClient_ = nullptr;
    QScrollArea* editArea_ = nullptr;
    QScrollArea* storageArea_ = nullptr;
    QListWidget* tagList_ = nullptr;
};

}  // namespace pellmora
