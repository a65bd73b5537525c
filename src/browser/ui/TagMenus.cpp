/*
 * Builds the tag submenus of the main list's pop-up from the tag panel's current rows each time a
 * menu opens. It writes the chosen tag onto records through the data-module functions. The "Tags"
 * menu works on the first selected record and shows that record's tags as checks. The attach and
 * remove menus apply one tag to every selected record. Each item keeps only its row and looks the
 * name up again when clicked, and each change that is carried out emits refreshRequested.
 */
#include "browser/ui/TagMenus.h"

#include <QMenu>

#include "browser/TagStore.h"
#include "browser/ui/TagListView.h"
#include "browser/ui/TagPictures.h"

namespace pellmora {

TTagMenus::TTagMenus(TMainDataModule& dm, TTagListView& tags, QObject* parent)
    : QObject(parent), dm_(dm), tags_(tags) {}

// A row no longer in the panel, such as after a reload shrank the list, gives an empty name, so
// the click is ignored.
QString TTagMenus::nameAt(int row) const {
    return row >= 0 && row < tags_.Count() ? tags_.Model()->Tag(row).Name : QString();
}

void TTagMenus::Attach(QMenu* tagsMenu, QMenu* attachMenu, QMenu* removeMenu) {
    tagsMenu_ = tagsMenu;
    attachMenu_ = attachMenu;
    removeMenu_ = removeMenu;
    connect(tagsMenu, &QMenu::aboutToShow, this, [this] {
        // Only the first selected record is used; with SelectedNumbers unset or nothing selected,
        // the number is empty.
        const QStringList numbers = SelectedNumbers ? SelectedNumbers() : QStringList();
        FillTagsMenu(tagsMenu_, numbers.value(0));
    });
    connect(attachMenu, &QMenu::aboutToShow, this, [this] { FillManyMenu(attachMenu_, true); });
    connect(removeMenu, &QMenu::aboutToShow, this, [this] { FillManyMenu(removeMenu_, false); });
}

void TTagMenus::UpdateVisibility(int selectedRows) const {
    if (tagsMenu_) tagsMenu_->menuAction()->setVisible(selectedRows == 1);
    if (attachMenu_) attachMenu_->menuAction()->setVisible(selectedRows >= 2);
    if (removeMenu_) removeMenu_->menuAction()->setVisible(selectedRows >= 2);
}

void TTagMenus::FillTagsMenu(QMenu* menu, const QString& number) {
    menu->clear();
    QStringList lines;
    // With no record number or a failed read, every item is still listed but disabled, and none is
    // checked because lines stays empty.
    const bool found = !number.isEmpty() && ReadRecordTags(dm_, number, lines);
    for (int row = 0; row < tags_.Count(); ++row) {
        const TTagItem& tag = tags_.Model()->Tag(row);
        QAction* a = menu->addAction(TagPicture(tag.ImageIndex), tag.Name);
        a->setCheckable(true);
        a->setChecked(lines.contains(tag.Name, Qt::CaseInsensitive));
        // A name with a line break cannot be kept on a record.
        a->setEnabled(found && IsValidTagName(tag.Name));
        connect(a, &QAction::triggered, this, [this, row, number](bool nowChecked) {
            const QString name = nameAt(row);
            if (name.isEmpty()) return;
            // The click has flipped the mark: a tag that was on comes off.
            if (nowChecked)
                AttachTag(dm_, number, name);
            else
                RemoveTag(dm_, number, name);
            Q_EMIT refreshRequested();
        });
    }
}

void TTagMenus::FillManyMenu(QMenu* menu, bool attach) {
    menu->clear();
    for (int row = 0; row < tags_.Count(); ++row) {
        const TTagItem& tag = tags_.Model()->Tag(row);
        QAction* a = menu->addAction(TagPicture(tag.ImageIndex), tag.Name);
        a->setEnabled(IsValidTagName(tag.Name));
        connect(a, &QAction::triggered, this, [this, row, attach] {
            const QString name = nameAt(row);
            if (name.isEmpty()) return;
            // Record numbers are read at click time, so the selection at that moment is used.
            const QStringList numbers = SelectedNumbers ? SelectedNumbers() : QStringList();
            if (attach)
                AttachTagToRecords(dm_, numbers, name);
            else
                RemoveTagFromRecords(dm_, numbers, name);
            Q_EMIT refreshRequested();
        });
    }
}

bool TTagMenus::DropSelectedTag(const QString& number) {
    const QString name = tags_.SelectedName();
    // The panel's own selection picks the tag; the number names the row it was dropped on.
    if (tags_.SelectedRow() < 0 || number.isEmpty() || !IsValidTagName(name)) return false;
    AttachTag(dm_, number, name);
    Q_EMIT refreshRequested();
    return true;
}

}  // namespace pellmora
