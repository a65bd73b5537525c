#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

namespace pellmora {

class TLanguage;

// One text of the main window that a language file may replace: its identifier, the
// element that shows it and how to set it.
struct TTextSlot {
    int id = 0;
    QPointer<QObject> element;
    std::function<void(const QString&)> set;
};

// What of a named element a text replaces.
enum class TTextKind {
    Text,         // caption, title or label
    Hint,         // tooltip and status-bar text
    Item,         // one entry of a combo box
    Placeholder,  // the grey text of an empty editable combo box
};

// A text of an element made outside a command table, found by its objectName.
struct TNamedText {
    int id;
    const char* objectName;
    TTextKind kind = TTextKind::Text;
    int item = 0;
};

// The slot of a text: sets the caption, title, label text or hint of the element.
TTextSlot MakeTextSlot(int id, QObject* element, TTextKind kind = TTextKind::Text, int item = 0);
// The slots of a table of named texts under root; a name not found is logged and left out.
std::vector<TTextSlot> NamedTextSlots(QObject& root, const std::vector<TNamedText>& table);

// Sets, in ascending order of identifiers, every text whose value in the language is not
// empty; the others keep their built-in text.
void ApplyLanguage(std::vector<TTextSlot> slots, const TLanguage& language);

}  // namespace pellmora
