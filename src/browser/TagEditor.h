#pragma once

#include <QString>

namespace pellmora {

// What the tag dialog shows and returns.
struct TTagEdit {
    QString Name;
    QString Description;
    int ImageIndex = 0;
    bool NameEditable = true;  // false when an existing tag is edited
};

// The tag dialog ("Tag properties..."); the program shows the real one, tests script it.
class TTagEditor {
public:
    virtual ~TTagEditor() = default;
    // True on OK, with the fields as the user left them.
    virtual bool EditTag(TTagEdit& tag) = 0;
};

}  // namespace pellmora
