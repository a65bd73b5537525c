#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QMenu;

namespace pellmora {

class TMainDataModule;
class TTagListView;

// The main list pop-up's "Tags", "Attach tag" and "Remove tag" submenus and tag
// drops onto the list. Items follow the tag panel's order and take the tag's name
// from the panel when clicked.
class TTagMenus : public QObject {
    Q_OBJECT
public:
    TTagMenus(TMainDataModule& dm, TTagListView& tags, QObject* parent = nullptr);

    // The record numbers of the selected rows.
    std::function<QStringList()> SelectedNumbers;

    // Builds the three menus and rebuilds each whenever it opens.
    void Attach(QMenu* tagsMenu, QMenu* attachMenu, QMenu* removeMenu);
    // "Tags" for exactly one row, "Attach tag" and "Remove tag" for two or more.
    void UpdateVisibility(int selectedRows) const;

    void FillTagsMenu(QMenu* menu, const QString& number);
    void FillManyMenu(QMenu* menu, bool attach);
    // A tag dragged from the panel onto a row; no row, no tag: nothing.
    bool DropSelectedTag(const QString& number);

Q_SIGNALS:
    // Tags changed: the main list is refreshed.
    void refreshRequested();

private:
    QString nameAt(int row) const;

    TMainDataModule& dm_;
    TTagListView& tags_;
    QMenu* tagsMenu_ = nullptr;
    QMenu* attachMenu_ = nullptr;
    QMenu* removeMenu_ = nullptr;
};

}  // namespace pellmora
