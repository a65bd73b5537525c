/*
 * Tests how a language file reaches the texts of the main window. The start helper writes the
 * given file into the program folder, points the configuration at it and builds a fresh TfrmMain.
 * shownTexts gathers every caption, tooltip, label, entry and title per element, so tests can see
 * which elements a file changed. The tests fill each identifier with a marker to prove one-to-one
 * wiring, compare whole windows against the built-in texts, try monitor-name formats, and check
 * that the shipped German file names every identifier.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <functional>
#include <map>
#include <set>

#include "app/LanguageFile.h"
#include "browser/MainListModel.h"
#include "browser/ui/DataBasePanel.h"
#include "browser/ui/PreviewPanel.h"
#include "browser/ui/PreviewView.h"
#include "shell/ui/MainUnit.h"
#include "support/CatalogueFixture.h"
#include "support/NullPlayer.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// The identifier ranges of the main window's texts.
const std::vector<std::pair<int, int>> kRanges = {
    {110001, 110075}, {121001, 121004}, {122001, 122004}, {122007, 122028},
    {122035, 122057}, {122059, 122063}, {123001, 123004}, {123007, 123042},
    {125001, 125014}, {125016, 125022}, {130001, 130003}, {130101, 130115},
    {130201, 130211}, {130301, 130312}, {130401, 130405}, {130501, 130507}};

// True for an identifier inside one of kRanges, or for 125015, which sits alone in the gap between
// two ranges.
bool inRanges(int id) {
    for (const auto& [lo, hi] : kRanges)
        if (id >= lo && id <= hi) return true;
    return id == 125015;
}

// Every text an element of the window shows: captions, titles, hints, labels, entries.
std::map<QObject*, QStringList> shownTexts(QMainWindow& w) {
    std::map<QObject*, QStringList> shown;
    for (QAction* a : w.findChildren<QAction*>()) shown[a] << a->text() << a->toolTip();
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
        // A tool button of an action shows the action's texts.
        auto* tool = qobject_cast<QToolButton*>(b);
        // A tool button with a default action is skipped, because its texts are already gathered
        // under that action. Counting them again would show one identifier on two elements.
        if (!tool || !tool->defaultAction()) shown[b] << b->text() << b->toolTip();
    }
    for (QLabel* l : w.findChildren<QLabel*>())
        shown[l] << QString(l->text()).remove(QRegularExpression("<[^>]*>")) << l->toolTip();
    for (QLineEdit* e : w.findChildren<QLineEdit*>())
        shown[e] << e->toolTip() << e->placeholderText();
    for (QDockWidget* d : w.findChildren<QDockWidget*>()) shown[d] << d->windowTitle();
    for (QToolBar* t : w.findChildren<QToolBar*>()) shown[t] << t->windowTitle();
    for (QComboBox* c : w.findChildren<QComboBox*>()) {
        shown[c] << c->toolTip();
        for (int i = 0; i < c->count(); ++i) shown[c] << c->itemText(i);
    }
    auto* list = w.findChild<QTreeView*>("MainListView");
    // The list's first column title comes from its model rather than a widget, so it is keyed by
    // the model object.
    shown[list->model()] << list->model()->headerData(0, Qt::Horizontal).toString();
    return shown;
}

struct Language : CatalogueFixture {
    TPreviewPlayer player{test::NullPlayerOptions()};

    // A null file leaves LangFile as it was; any other file is written to Test.lng in the program
    // folder and selected. The config is saved and the app remade before the window is built, so
    // the window is made on the new app.
    std::unique_ptr<TfrmMain> start(const QByteArray& languageFile) {
        app->config.ConnStr = BuildJetConnectionString(newCatalogue());
        if (!languageFile.isNull()) {
            QFile f(program.path("Test.lng"));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(languageFile);
            app->config.LangFile = program.path("Test.lng");
        }
        EXPECT_TRUE(app->config.Save());
        app = makeApp();
        auto w = std::make_unique<TfrmMain>(
            TMainServices{app->config, app->dm, app->lifecycle, app->session, app->prompter,
                          sourceDialogs, app->volumes, app->paths.programDir(), player});
        EXPECT_FALSE(w->NoCatalogue());
        w->show();
        return w;
    }
};

// A file naming every identifier of the ranges: each element of the window that a language
// file reaches shows its own identifier, and no identifier reaches two elements.
TEST_F(Language, EveryIdentifierReachesExactlyOneElement) {
    // Each identifier is mapped to its own number between '#' signs; for example, 110001 gets
    // "#110001#". Any element showing such a marker therefore reveals which identifier reached it.
    QByteArray file = "language=Marks\n";
    for (const auto& [lo, hi] : kRanges)
        for (int id = lo; id <= hi; ++id)
            file += QByteArray::number(id) + "=#" + QByteArray::number(id) + "#\n";
    auto w = start(file);

    std::set<int> wired;
    // Each wired slot must lie within the ranges and occur once; insert's second member is false
    // on a repeat.
    for (const TTextSlot& s : w->TextSlots()) {
        EXPECT_TRUE(inRanges(s.id)) << s.id;
        EXPECT_TRUE(wired.insert(s.id).second) << s.id << " is wired twice";
    }
    // These identifiers' texts are built into other texts rather than set on one element, so they
    // need no slot of their own.
    const std::set<int> composed = {122059, 122060, 122061, 122062, 125015};
    // Every identifier of the ranges has its element, or is a composed text.
    for (const auto& [lo, hi] : kRanges)
        for (int id = lo; id <= hi; ++id)
            EXPECT_TRUE(wired.count(id) || composed.count(id)) << id << " reaches nothing";

    std::map<int, std::set<QObject*>> answering;
    // Only texts that are exactly one marker count, so a text that holds a marker among other
    // words does not count as that identifier's element.
    const QRegularExpression mark("^#(\\d+)#$");
    for (const auto& [element, texts] : shownTexts(*w))
        for (const QString& t : texts)
            if (const auto m = mark.match(t); m.hasMatch())
                answering[m.captured(1).toInt()].insert(element);
    for (int id : wired) {
        if (id == 121004) continue;  // the Preview panel's caption, checked below
        // The Show all button's tooltip repeats the scope it shows, the Info column's title
        // the mode's menu item.
        const bool repeated = id == 122008 || id == 122009 || (id >= 122011 && id <= 122018);
        // Identifiers shown on purpose in two places may answer on several elements but need at
        // least one; every other identifier must answer on exactly one. Reading answering[id]
        // inserts an empty set for an identifier nothing shows, which then fails the count.
        const std::size_t elements = repeated ? answering[id].size() : 1;
        EXPECT_EQ(answering[id].size(), elements) << "identifier " << id;
        EXPECT_GE(elements, 1u) << "identifier " << id;
    }
    // The reverse check: no marker may show for an identifier that is neither wired nor composed.
    for (const auto& [id, elements] : answering)
        EXPECT_TRUE(wired.count(id) || composed.count(id)) << id << " shows unwired";

    // Elements that once kept their English, each with the file's text.
    const auto action = [&w](const char* name) { return w->findChild<QAction*>(name); };
    // Finds a toolbar action by its caption, here a marker, since the lookups below name the
    // toolbar but not the action.
    const auto button = [&w](const char* bar, const QString& caption) -> QAction* {
        for (QAction* a : w->findChild<QToolBar*>(bar)->actions())
            if (a->text() == caption) return a;
        return nullptr;
    };
    const auto captioned = [&w](const QString& caption) -> QAction* {
        for (QAction* a : w->findChildren<QAction*>())
            if (a->text() == caption) return a;
        return nullptr;
    };
    const auto tool = [&w](const char* name) { return w->findChild<QToolButton*>(name); };
    struct Named {
        int id;
        std::function<QString()> shown;
    };
    // Each entry reads one particular element's text directly, and that text must equal the marker
    // of its identifier.
    const std::vector<Named> named = {
        {122047, [&] { return action("PopupOperationsItem")->text(); }},
        {110007,
         [&] {
             // The File menu's own item of the same menu.
             for (QAction* a : w->findChild<QMenu*>("FileMenu")->actions())
                 if (a->menu() == w->findChild<QMenu*>("OperationsMenu")) return a->text();
             return QString();
         }},
        {122053, [&] { return action("RenameFileItem")->text(); }},
        {122054, [&] { return action("DeleteFilesRecordsItem")->text(); }},
        {122055, [&] { return action("DeleteFilesPhantomItem")->text(); }},
        {122056, [&] { return action("CopyFilesItem")->text(); }},
        {122057, [&] { return action("MoveFilesItem")->text(); }},
        {122063, [&] { return w->findChild<QLabel*>("FilterLabel")->text(); }},
        {130003, [&] { return tool("NewWindowButton")->text(); }},
        {130506, [&] { return tool("NewWindowButton")->toolTip(); }},
        {130504, [&] { return tool("TinyMenuButton")->text(); }},
        {130505, [&] { return tool("TinyMenuButton")->toolTip(); }},
        {130111, [&] { return button("StdToolbar", "#130101#")->toolTip(); }},
        {130115, [&] { return button("StdToolbar", "#130105#")->toolTip(); }},
        {130206, [&] { return action("AugmentsBtn")->toolTip(); }},
        {130208, [&] { return button("ToolsToolbar", "#130203#")->toolTip(); }},
        {130209, [&] { return button("ToolsToolbar", "#130204#")->toolTip(); }},
        {130211, [&] { return w->findChild<QToolBar*>("ToolsToolbar")->windowTitle(); }},
        {110021,
         [&] { return w->findChild<QToolBar*>("ToolsToolbar")->toggleViewAction()->text(); }},
        {130306, [&] { return w->findChild<QComboBox*>("MenuStyleCombo")->toolTip(); }},
        {130405,
         [&] { return w->findChild<QComboBox*>("WorkSpaces")->lineEdit()->placeholderText(); }},
        {125010, [&] { return captioned("#125001#")->toolTip(); }},
        {125022, [&] { return tool("PreviewOperationsButton")->toolTip(); }},
        {123040, [&] { return w->findChild<QLineEdit*>("SearchEdit")->toolTip(); }},
    };
    // Any of these elements still showing its English text fails against the marker built from the
    // number.
    for (const Named& n : named) EXPECT_EQ(n.shown(), "#" + QString::number(n.id) + "#") << n.id;

    // The composed texts take the file's values when they are made.
    EXPECT_EQ(w->findChild<QDockWidget*>("DockableViewPanel")->windowTitle(), "#121004#");
    EXPECT_EQ(w->findChild<QToolButton*>("NavItem")->text(), "#122059#");
    // The Info column is titled as its mode's menu item (the first mode at a first start).
    EXPECT_EQ(w->findChild<QTreeView*>("MainListView")->model()->headerData(1, Qt::Horizontal),
              "#122011#");
}

// Each file against the texts it changes; every other text stays built in.
TEST_F(Language, AFileChangesOnlyTheTextsItNames) {
    // The baseline: the texts of a window started without a file, stored as objectName:texts
    // joined by '|'. The block destroys that window before the cases start their own.
    QStringList builtIn;
    {
        auto w = start(QByteArray());
        for (const auto& [element, texts] : shownTexts(*w))
            builtIn << element->objectName() + ":" + texts.join('|');
    }
    struct Case {
        const char* what;
        QByteArray file;
        // objectName of an action and the caption it shows then
        std::vector<std::pair<const char*, QString>> changed;
    };
    // Keys are matched regardless of case, and a repeated identifier keeps its first value. An
    // empty value changes nothing. A file in bytes is read as Windows-1252, so its byte must match
    // the same letter given in UTF-8.
    const std::vector<Case> cases = {
        {"one caption", "110001=&Datei\r\n", {{"FileMenu", "&Datei"}}},
        {"names without regard to case, first wins",
         "LANGUAGE=X\r\n110011=&Ansicht\r\n110011=Zweite\r\n",
         {{"ViewMenu", "&Ansicht"}}},
        {"an empty value keeps the built-in text", "110001=\n", {}},
        {"a Windows-1252 file",
         "110001=\xDC"
         "bersicht\n",
         {{"FileMenu", QString::fromUtf8("\xC3\x9C"
                                         "bersicht")}}},
    };
    for (const Case& c : cases) {
        auto w = start(c.file);
        QStringList now;
        for (const auto& [element, texts] : shownTexts(*w)) {
            if (qobject_cast<QMenu*>(element)) continue;
            now << element->objectName() + ":" + texts.join('|');
        }
        for (const auto& [name, text] : c.changed) {
            QMenu* menu = w->findChild<QMenu*>(name);
            ASSERT_TRUE(menu) << name;
            EXPECT_EQ(menu->menuAction()->text(), text) << c.what;
        }
        // Each entry of the window that is not in the baseline counts once. The total must equal
        // the number of captions the case expects changed, so a file that alters a text it does
        // not name fails.
        int differing = 0;
        for (const QString& t : now) differing += !builtIn.contains(t);
        EXPECT_EQ(differing, int(c.changed.size())) << c.what;
    }
}

TEST_F(Language, MonitorFormatFallsBackWithoutAUsableNumber) {
    struct Case {
        QByteArray value;
        QString firstEntry;
    };
    // The value is a format for the monitor name, given the monitor's number. One integer
    // conversion, with a width or precision, and %% for a literal percent sign are accepted. A
    // string conversion, %n, or no conversion at all falls back to the built-in name, which is
    // "Monitor 1" for the first monitor.
    const std::vector<Case> cases = {
        {"Bildschirm %d", "Bildschirm 1"},
        {"Bildschirm %.2d", "Bildschirm 01"},
        {"100%% Bildschirm %d", "100% Bildschirm 1"},
        {"Bildschirm %s", "Monitor 1"},
        {"Bildschirm %n %d", "Monitor 1"},
        {"Bildschirm", "Monitor 1"},
    };
    for (const Case& c : cases) {
        // Only identifier 125015 is named, so every other text stays built in.
        auto w = start("125015=" + c.value + "\n");
        TPreviewView* view = w->findChild<TPreviewView*>();
        ASSERT_TRUE(view);
        // The menu is rebuilt first so that its entries are made with the file's format.
        view->RebuildMonitorMenu();
        ASSERT_FALSE(view->MonitorMenu()->actions().isEmpty());
        EXPECT_EQ(view->MonitorMenu()->actions().first()->text(), c.firstEntry) << c.value.data();
    }
}

// The shipped German file names every identifier the window has.
TEST_F(Language, TheGermanFileCoversEveryIdentifier) {
    TLanguage german;
    // The file is loaded from the resources folder, relative to the test directory.
    ASSERT_TRUE(german.LoadLanguageFile(PELLMORA_TEST_DIR "/../resources/Languages/Deutsch.lng"));
    for (const char* name : {"language", "author", "comments"})
        EXPECT_FALSE(german.Value(name).isEmpty()) << name;
    auto w = start(QByteArray());
    std::vector<int> ids;
    for (const TTextSlot& s : w->TextSlots()) ids.push_back(s.id);
    // The identifiers come from three overlapping sources: slots, composed texts and the ranges. A
    // duplicate is only checked twice.
    for (int composed : {122059, 122060, 122061, 122062, 121004, 125015}) ids.push_back(composed);
    for (const auto& [lo, hi] : kRanges)
        for (int id = lo; id <= hi; ++id) ids.push_back(id);
    for (int id : ids) EXPECT_FALSE(german.LanguageText(id).isEmpty()) << id;
}

}  // namespace
