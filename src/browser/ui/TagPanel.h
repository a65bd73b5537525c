#pragma once

#include <QWidget>
#include <vector>

#include "browser/ui/LanguageTexts.h"
#include "browser/ui/TagListView.h"

class QAction;
class QMenu;
class QToolBar;
class QToolButton;

namespace pellmora {

class Prompter;
class TMainDataModule;
class TTagEditor;

// The "Tags" page: the tags toolbar over the tag list, with the list's pop-up menu.
class TTagPanel : public QWidget {
    Q_OBJECT
public:
    TTagPanel(TMainDataModule& dm, Prompter& prompter, TTagEditor& editor,
              QWidget* parent = nullptr);

    TTagListView* View() const { return view_; }
    // The panel's texts that a language file may replace.
    std::vector<TTextSlot> TextSlots();
    // Reads the tags anew; every tick is cleared without a tick change.
    void Reload();
    void NewTag();
    void EditTag();
    void DeleteSelectedTag();

    QAction* NewAction() const { return new_; }
    QAction* EditAction() const { return edit_; }
    QAction* DeleteAction() const { return delete_; }
    QAction* IconsAction() const { return icons_; }
    QAction* ListAction() const { return list_; }
    QAction* PropertiesAction() const { return properties_; }
    QMenu* PopupMenu() const { return popup_; }
    void SetViewStyle(int tagListStyle);

Q_SIGNALS:
    // The tags were read anew and every tick is gone; the next list refresh runs unfiltered.
    void reloaded();
    // The ticked tags changed by the user: the main list filters anew.
    void ticksChanged(const QStringList& ticked);

private:
    // A name with a line break is refused with a message.
    bool nameAccepted(const QString& name);
    void tellNotSaved();
    void updateActions();
    void checkStyle();

    TMainDataModule& dm_;
    Prompter& prompter_;
    TTagEditor& editor_;
    TTagListView* view_;
    QToolBar* toolbar_;
    QToolButton* styleButton_;
    QAction* new_;
    QAction* edit_;
    QAction* delete_;
    QAction* icons_;
    QAction* list_;
    QAction* properties_;
    QMenu* popup_;
    QMenu* views_ = nullptr;
};

}  // namespace pellmora
