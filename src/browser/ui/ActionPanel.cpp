/*
 * Builds a panel with a grid of checkable page buttons over a stacked widget of five pages: three
 * hold command links added later through AddLink, one hosts the tag panel, and one is the search
 * page. The buttons share an exclusive action group, and its triggered signal switches the stack
 * by the index stored in each action's data. ShowPage checks a button and switches the stack
 * itself. The search page reports through onSearch, onTyped and onSearchFocus, which do nothing
 * until the owner assigns them. The panel's event filter watches the search box and its page to
 * time the focus callback and to resize the box.
 */
#include "browser/ui/ActionPanel.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "browser/ui/TagListView.h"
#include "browser/ui/TagPanel.h"

namespace pellmora {

namespace {
// The order matches the Page enum: index 3 is the tag page and index 4 the search page. AddLink
// finds a page by its name in this list.
const QStringList kPageNames = {"Actions", "Import", "Export", "Tags", "Search"};
// With five pages, the buttons fill one row of three and a second row of two.
constexpr int kPagesPerRow = 3;
}  // namespace

TActionPanel::TActionPanel(TMainDataModule& dm, Prompter& prompter, TTagEditor& tagEditor,
                           QWidget* parent)
    : QWidget(parent) {
    setObjectName("ActionPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // The page buttons wrap into rows, so that none hides behind an overflow at the
    // panel's first width.
    ActionsToolbar = new QWidget;
    ActionsToolbar->setObjectName("ActionsToolbar");
    auto* buttons = new QGridLayout(ActionsToolbar);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(1);
    ActionPages = new QStackedWidget;
    ActionPages->setObjectName("ActionPages");
    PageGroup = new QActionGroup(this);
    for (int i = 0; i < kPageNames.size(); ++i) {
        auto* a = new QAction(kPageNames[i], ActionsToolbar);
        a->setCheckable(true);
        auto* button = new QToolButton;
        button->setDefaultAction(a);
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Index i goes to row i / 3, column i % 3: Tags (3) lands at row 1, column 0 and Search
        // (4) at row 1, column 1.
        buttons->addWidget(button, i / kPagesPerRow, i % kPagesPerRow);
        // The page index is stored in the action, so the triggered handler and CurrentPage read it
        // back without searching the group.
        a->setData(i);
        PageGroup->addAction(a);
        QWidget* page = i == SearchPage ? CreateSearchPage() : new QWidget;
        page->setObjectName(kPageNames[i] + "Page");
        if (i != SearchPage) {
            auto* v = new QVBoxLayout(page);
            if (i == TagsPage) {
                TagsPanel = new TTagPanel(dm, prompter, tagEditor);
                v->setContentsMargins(0, 0, 0, 0);
                v->addWidget(TagsPanel, 1);
            } else {
                // Each link page ends in a stretch, and AddLink keeps it last by inserting before
                // it.
                v->addStretch();
            }
        }
        ActionPages->addWidget(page);
    }
    connect(PageGroup, &QActionGroup::triggered, this,
            [this](QAction* a) { ActionPages->setCurrentIndex(a->data().toInt()); });
    layout->addWidget(ActionsToolbar);
    layout->addWidget(ActionPages, 1);
    // Starts on the Actions page with its button checked, so CurrentPage has a checked action from
    // the start.
    ShowPage(ActionsPage);
}

QWidget* TActionPanel::CreateSearchPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    SearchEdit = new QLineEdit;
    SearchEdit->setObjectName("SearchEdit");
    SearchEdit->setToolTip("Text to search for");
    auto* options = new QToolButton;
    options->setObjectName("SearchOptionsButton");
    options->setText(">");
    options->setToolTip("Search options");
    options->setPopupMode(QToolButton::InstantPopup);
    SearchOptionsMenu = new QMenu(options);
    const auto option = [this](const char* name, const QString& caption) {
        QAction* a = SearchOptionsMenu->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    SearchCaseItem = option("SearchCaseItem", "Case sensitive");
    SearchWholeWordsItem = option("SearchWholeWordsItem", "Whole words only");
    // Hidden but still checkable; SearchOptions reports its state all the same.
    SearchWholeWordsItem->setVisible(false);
    SearchOptionsMenu->addSeparator();
    SearchTitlesItem = option("SearchTitlesItem", "Search in Titles");
    SearchAltTitlesItem = option("SearchAltTitlesItem", "Search in Alt Titles");
    SearchKeywordsItem = option("SearchKeywordsItem", "Search in Keywords");
    SearchNotesItem = option("SearchNotesItem", "Search in Notes");
    for (QAction* a : SearchOptionsMenu->actions()) a->setCheckable(true);
    // Titles is the only option checked at the start.
    SearchTitlesItem->setChecked(true);
    options->setMenu(SearchOptionsMenu);
    auto* row = new QHBoxLayout;
    row->addWidget(SearchEdit, 1);
    row->addWidget(options);
    auto* search = new QPushButton("Search");
    search->setObjectName("SearchButton");
    search->setToolTip("Search in database");
    v->addLayout(row);
    v->addWidget(search);
    v->addStretch();
    const auto start = [this] {
        if (onSearch) onSearch();
    };
    connect(search, &QPushButton::clicked, this, start);
    connect(SearchEdit, &QLineEdit::returnPressed, this, start);
    // Keys that came while the list followed the last one make one search, for the
    // text they leave: a search for a text already typed over never runs.
    auto* typed = new QTimer(this);
    typed->setSingleShot(true);
    // A zero interval fires once the events already queued have been handled, and each textEdited
    // restarts it, so a burst of keys handled in one pass gives a single onTyped call.
    typed->setInterval(0);
    connect(typed, &QTimer::timeout, this, [this] {
        if (onTyped) onTyped();
    });
    connect(SearchEdit, &QLineEdit::textEdited, typed, [typed] { typed->start(); });
    SearchEdit->installEventFilter(this);
    for (QAction* a : SearchOptionsMenu->actions())
        connect(a, &QAction::toggled, typed, [this, typed] {
            // Toggling an option over an empty box calls nothing; with text present, the change
            // runs onTyped as if the text had been typed.
            if (!SearchEdit->text().isEmpty()) typed->start();
        });
    // The page is watched for its resizes and the edit for its focus; both are handled in
    // eventFilter.
    page->installEventFilter(this);
    return page;
}

void TActionPanel::ShowPage(int page) {
    // Checking the action does not emit triggered, so the stack is switched here as well. page
    // must be a valid index among the five actions.
    PageGroup->actions().at(page)->setChecked(true);
    ActionPages->setCurrentIndex(page);
    if (page == SearchPage) SearchEdit->setFocus();
}

int TActionPanel::CurrentPage() const {
    QAction* checked = PageGroup->checkedAction();
    // With none checked this returns 0, the same value as the Actions page.
    return checked ? checked->data().toInt() : 0;
}

int TActionPanel::TagListStyle() const { return TagsPanel->View()->ViewStyle(); }

void TActionPanel::SetTagListStyle(int style) { TagsPanel->SetViewStyle(style); }

QLabel* TActionPanel::AddLink(const QString& pageName, const QString& caption) {
    // An unknown name gives index -1, for which the stack returns no widget, so no link is made.
    QWidget* page = ActionPages->widget(static_cast<int>(kPageNames.indexOf(pageName)));
    if (!page) return nullptr;
    // The href goes nowhere; callers react to the linkActivated signal.
    auto* l = new QLabel("<a href=\"#\">" + caption + "</a>");
    l->setObjectName(caption);
    // A disabled link looks disabled, like its menu item.
    QPalette pal = l->palette();
    pal.setColor(QPalette::Disabled, QPalette::Link, pal.color(QPalette::Disabled, QPalette::Text));
    l->setPalette(pal);
    auto* v = static_cast<QVBoxLayout*>(page->layout());
    v->insertWidget(v->count() - 1, l);  // before the closing stretch
    return l;
}

std::vector<TTextSlot> TActionPanel::TextSlots() {
    std::vector<TTextSlot> slots;
    const QList<QAction*> pages = PageGroup->actions();
    for (int i = 0; i < pages.size(); ++i)
        slots.push_back(MakeTextSlot(i == SearchPage ? 123016 : 123001 + i, pages[i]));
    const QList<QAction*> options = {SearchCaseItem,      SearchWholeWordsItem, SearchTitlesItem,
                                     SearchAltTitlesItem, SearchKeywordsItem,   SearchNotesItem};
    for (int i = 0; i < options.size(); ++i) slots.push_back(MakeTextSlot(123017 + i, options[i]));
    slots.push_back(MakeTextSlot(123023, findChild<QPushButton*>("SearchButton")));
    for (int i = 0; i < pages.size(); ++i)
        slots.push_back(MakeTextSlot(123035 + i, pages[i], TTextKind::Hint));
    slots.push_back(MakeTextSlot(123040, SearchEdit, TTextKind::Hint));
    slots.push_back(
        MakeTextSlot(123041, findChild<QToolButton*>("SearchOptionsButton"), TTextKind::Hint));
    slots.push_back(MakeTextSlot(123042, findChild<QPushButton*>("SearchButton"), TTextKind::Hint));
    // The tag panel's own slots come last.
    for (const TTextSlot& s : TagsPanel->TextSlots()) slots.push_back(s);
    return slots;
}

QString TActionPanel::SearchText() const { return SearchEdit->text(); }

TSearchInfo TActionPanel::SearchOptions() const {
    TSearchInfo options;
    options.CaseSensitive = SearchCaseItem->isChecked();
    options.WholeWords = SearchWholeWordsItem->isChecked();
    options.CheckNames = SearchTitlesItem->isChecked();
    options.CheckAltNames = SearchAltTitlesItem->isChecked();
    options.CheckKeywords = SearchKeywordsItem->isChecked();
    options.CheckNotes = SearchNotesItem->isChecked();
    return options;
}

bool TActionPanel::eventFilter(QObject* watched, QEvent* event) {
    // Once the page has painted, so that the click shows before the rows are read.
    if (watched == SearchEdit && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, this, [this] {
            if (onSearchFocus) onSearchFocus();
        });
    // The search box follows the page's width changes.
    if (SearchEdit && watched == SearchEdit->parentWidget() && event->type() == QEvent::Resize) {
        const int w = static_cast<QWidget*>(watched)->width();
        // The first resize only records the width. Later ones change the box's width by the page's
        // change: a page going from 200 to 260 takes a 150-wide box to 210, and shrinking never
        // goes below 40.
        if (lastSearchPageWidth_ >= 0)
            SearchEdit->setFixedWidth(qMax(40, SearchEdit->width() + w - lastSearchPageWidth_));
        lastSearchPageWidth_ = w;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pellmora
