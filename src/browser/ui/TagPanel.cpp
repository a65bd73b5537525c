#include "browser/ui/TagPanel.h"

#include <QActionGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Prompter.h"
#include "browser/TagEditor.h"
#include "browser/TagStore.h"

namespace pellmora {

TTagPanel::TTagPanel(TMainDataModule& dm, Prompter& prompter, TTagEditor& editor, QWidget* parent)
    : QWidget(parent),
      dm_(dm),
      prompter_(prompter),
      editor_(editor),
      view_(new TTagListView),
      toolbar_(new QToolBar("Tags")),
      styleButton_(new QToolButton),
      popup_(new QMenu(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(view_, 1);

    new_ = toolbar_->addAction("New");
    new_->setToolTip("Add new tag...");
    edit_ = toolbar_->addAction("Edit");
    edit_->setToolTip("Edit selected tag...");
    // Delete is made apart from the toolbar so the same action can also go on the pop-up menu.
    delete_ = new QAction("Delete", this);
    delete_->setToolTip("Delete selected tag");
    toolbar_->addAction(delete_);

    // The group makes Icons and List exclusive once they are checkable.
    auto* styles = new QActionGroup(this);
    icons_ = new QAction("Icons", styles);
    list_ = new QAction("List", styles);
    for (QAction* a : {icons_, list_}) a->setCheckable(true);
    auto* styleMenu = new QMenu(this);
    styleMenu->addActions({icons_, list_});
    styleButton_->setText("View style");
    styleButton_->setMenu(styleMenu);
    // Clicking the button itself toggles the style; its arrow opens the menu with both choices.
    styleButton_->setPopupMode(QToolButton::MenuButtonPopup);
    toolbar_->addWidget(styleButton_);

    properties_ = new QAction("Properties", this);
    properties_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    // Alt+Return works only while focus is inside the tag list, because the action is added to the
    // view with a widget-with-children context.
    properties_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view_->addAction(properties_);
    popup_->addAction(delete_);
    popup_->addAction(properties_);
    views_ = popup_->addMenu("Views");
    QMenu* views = views_;
    views->addActions({icons_, list_});

    connect(new_, &QAction::triggered, this, &TTagPanel::NewTag);
    connect(edit_, &QAction::triggered, this, &TTagPanel::EditTag);
    connect(properties_, &QAction::triggered, this, &TTagPanel::EditTag);
    connect(delete_, &QAction::triggered, this, &TTagPanel::DeleteSelectedTag);
    connect(icons_, &QAction::triggered, this, [this] { SetViewStyle(TTagListView::IconStyle); });
    connect(list_, &QAction::triggered, this, [this] { SetViewStyle(TTagListView::ListStyle); });
    connect(styleButton_, &QToolButton::clicked, this, [this] {
        view_->ToggleViewStyle();
        checkStyle();
    });
    connect(view_, &TTagListView::ticksChanged, this,
            [this] { Q_EMIT ticksChanged(view_->TickedNames()); });
    connect(view_, &TTagListView::selectionChanged, this, &TTagPanel::updateActions);
    connect(view_, &TTagListView::contextMenuRequested, this, [this](const QPoint& p) {
        // Enabled states are refreshed first so the menu matches the current selection.
        updateActions();
        popup_->popup(p);
    });
    checkStyle();
    updateActions();
}

void TTagPanel::Reload() {
    view_->Load(LoadTagList(dm_));
    updateActions();
    Q_EMIT reloaded();
}

// 0 means the list; every other value means icons.
void TTagPanel::SetViewStyle(int tagListStyle) {
    view_->SetViewStyle(tagListStyle == 0 ? TTagListView::ListStyle : TTagListView::IconStyle);
    checkStyle();
}

void TTagPanel::checkStyle() {
    const bool icons = view_->ViewStyle() == TTagListView::IconStyle;
    icons_->setChecked(icons);
    list_->setChecked(!icons);
}

void TTagPanel::updateActions() {
    const bool selected = view_->SelectedRow() >= 0;
    delete_->setEnabled(selected);
    properties_->setEnabled(selected);
}

void TTagPanel::tellNotSaved() {
    prompter_.message("The tag could not be saved.", "Error...", MsgIcon::Error);
}

bool TTagPanel::nameAccepted(const QString& name) {
    if (IsValidTagName(name)) return true;
    prompter_.message(kTagNameLineBreakMessage, "Error...", MsgIcon::Error);
    return false;
}

// A cancelled dialog or a refused name returns before anything is saved or reloaded. A failed save
// is reported, but the list is still read again.
void TTagPanel::NewTag() {
    TTagEdit tag;
    tag.Name = "Untitled";
    if (!editor_.EditTag(tag)) return;
    if (!nameAccepted(tag.Name)) return;
    if (!SaveTag(dm_, tag.Name, tag.Description, tag.ImageIndex)) tellNotSaved();
    Reload();
}

void TTagPanel::EditTag() {
    const int row = view_->SelectedRow();
    if (row < 0) return;
    const TTagItem item = view_->Model()->Tag(row);
    TTagEdit tag{item.Name, item.Description, item.ImageIndex, false};
    if (!editor_.EditTag(tag)) return;
    // The name cannot change here: the tag is saved under the name it had.
    if (!nameAccepted(item.Name)) return;
    if (!SaveTag(dm_, item.Name, tag.Description, tag.ImageIndex)) tellNotSaved();
    Reload();
}

void TTagPanel::DeleteSelectedTag() {
    const QString name = view_->SelectedName();
    if (view_->SelectedRow() < 0) return;
    // Only an explicit Ok goes on; any other answer leaves the tag in place.
    if (prompter_.message("Realy delete the tag?", "Question...", MsgIcon::Question,
                          MsgButtons::OkCancel) != Answer::Ok)
        return;
    if (!DeleteTag(dm_, name))
        prompter_.message("The tag could not be deleted.", "Error...", MsgIcon::Error);
    Reload();
}

// Each control gets a caption slot for a language file to fill; New, Edit and Delete also get a
// hint slot.
std::vector<TTextSlot> TTagPanel::TextSlots() {
    using K = TTextKind;
    return {MakeTextSlot(123024, new_),         MakeTextSlot(123025, new_, K::Hint),
            MakeTextSlot(123026, edit_),        MakeTextSlot(123027, edit_, K::Hint),
            MakeTextSlot(123028, delete_),      MakeTextSlot(123029, delete_, K::Hint),
            MakeTextSlot(123030, styleButton_), MakeTextSlot(123031, icons_),
            MakeTextSlot(123032, list_),        MakeTextSlot(123033, properties_),
            MakeTextSlot(123034, views_)};
}

}  // namespace pellmora
