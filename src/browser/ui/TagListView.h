#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QWidget>

#include "browser/TagStore.h"

class QAbstractItemView;
class QListView;
class QStackedWidget;
class QTreeView;
class QItemSelectionModel;

namespace pellmora {

// MIME type of a tag dragged out of the tag list; the data is the tag's name in UTF-8.
inline constexpr char kTagMimeType[] = "application/x-pellmora-tag";

// The catalogue's tags sorted by caption, with a tick box each.
class TTagListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // New items: every tick is cleared and no tick change is reported.
    void SetTags(const QList<TTagItem>& tags);
    const TTagItem& Tag(int row) const { return tags_.at(row); }
    QStringList TickedNames() const;
    void SetHotRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

Q_SIGNALS:
    // The user ticked or unticked a tag.
    void ticksChanged();

private:
    QList<TTagItem> tags_;
    QList<bool> ticked_;
    int hot_ = -1;
};

// The tag list panel: a two-column list or small icons over one model.
class TTagListView : public QWidget {
    Q_OBJECT
public:
    enum Style { ListStyle = 0, IconStyle = 1 };  // as TagListStyle keeps it

    explicit TTagListView(QWidget* parent = nullptr);

    TTagListModel* Model() const { return model_; }
    void Load(const QList<TTagItem>& tags) { model_->SetTags(tags); }
    QStringList TickedNames() const { return model_->TickedNames(); }
    int Count() const { return model_->rowCount(); }
    // The selected tag's row, -1 when none.
    int SelectedRow() const;
    QString SelectedName() const;
    void SelectRow(int row);

    Style ViewStyle() const { return style_; }
    void SetViewStyle(Style style);
    // List view becomes icons, anything else becomes the list.
    void ToggleViewStyle();
    QTreeView* ListView() const { return list_; }
    QListView* IconView() const { return icons_; }

Q_SIGNALS:
    void ticksChanged();
    void selectionChanged();
    void contextMenuRequested(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupHotTracking(QAbstractItemView* view);

    TTagListModel* model_;
    QItemSelectionModel* selection_;
    QStackedWidget* stack_;
    QTreeView* list_;
    QListView* icons_;
    Style style_ = ListStyle;
};

}  // namespace pellmora
