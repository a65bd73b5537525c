/*
 * Turns language-file texts into setters on widgets and actions. MakeTextSlot wraps one element in
 * a guarded setter chosen by kind. NamedTextSlots finds elements by object name to build such
 * slots. ApplyLanguage gives each slot the text of its identifier.
 */
#include "browser/ui/LanguageTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <algorithm>

#include "app/LanguageFile.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// The types are tried in order; an object of none of them is left unchanged.
void setText(QObject* o, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(o))
        a->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(o))
        m->setTitle(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(o))
        // An action-panel link keeps its link.
        l->setText(l->text().startsWith("<a ") ? "<a href=\"#\">" + text.toHtmlEscaped() + "</a>"
                                               : text);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(text);
    else if (auto* d = qobject_cast<QDockWidget*>(o)) {
        // Its show/hide item follows the title; it keeps a text of its own.
        const QString item = d->toggleViewAction()->text();
        // Setting the title also renames the toggle action, so the action's own text is saved
        // before and put back after; the toolbar branch below does the same.
        d->setWindowTitle(text);
        d->toggleViewAction()->setText(item);
    } else if (auto* t = qobject_cast<QToolBar*>(o)) {
        const QString item = t->toggleViewAction()->text();
        t->setWindowTitle(text);
        t->toggleViewAction()->setText(item);
    }
}

// The tooltip and the status tip get the same text; QAction is tested first because it is not a
// QWidget.
void setHint(QObject* o, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        a->setToolTip(text);
        a->setStatusTip(text);
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
        w->setToolTip(text);
        w->setStatusTip(text);
    }
}

}  // namespace

TTextSlot MakeTextSlot(int id, QObject* element, TTextKind kind, int item) {
    TTextSlot slot{id, element, {}};
    // The element is held through a QPointer, so a slot whose element was destroyed does nothing.
    slot.set = [e = QPointer<QObject>(element), kind, item](const QString& text) {
        if (!e) return;
        switch (kind) {
            case TTextKind::Text:
                setText(e, text);
                break;
            case TTextKind::Hint:
                setHint(e, text);
                break;
            case TTextKind::Placeholder:
                // Only an editable combo box has a line edit to take a placeholder.
                if (auto* c = qobject_cast<QComboBox*>(e.data()); c && c->lineEdit())
                    c->lineEdit()->setPlaceholderText(text);
                break;
            case TTextKind::Item:
                // An item index at or past the count is ignored.
                if (auto* c = qobject_cast<QComboBox*>(e.data()); c && item < c->count())
                    c->setItemText(item, text);
                break;
        }
    };
    return slot;
}

std::vector<TTextSlot> NamedTextSlots(QObject& root, const std::vector<TNamedText>& table) {
    std::vector<TTextSlot> slots;
    for (const TNamedText& t : table) {
        // findChild searches all descendants of root, not only its direct children.
        QObject* o = root.findChild<QObject*>(t.objectName);
        if (!o) {
            qCCritical(lcUi).noquote()
                << QString("text %1: no element \"%2\"").arg(t.id).arg(t.objectName);
            continue;
        }
        slots.push_back(MakeTextSlot(t.id, o, t.kind, t.item));
    }
    return slots;
}

void ApplyLanguage(std::vector<TTextSlot> slots, const TLanguage& language) {
    // The vector is a copy, so sorting it leaves the caller's order alone; the stable sort keeps
    // slots that share an identifier in their given order.
    std::stable_sort(slots.begin(), slots.end(),
                     [](const TTextSlot& a, const TTextSlot& b) { return a.id < b.id; });
    for (const TTextSlot& s : slots) {
        const QString text = language.LanguageText(s.id);
        // An empty text leaves the built-in one in place, and a slot without a setter is skipped.
        if (!text.isEmpty() && s.set) s.set(text);
    }
}

}  // namespace pellmora
