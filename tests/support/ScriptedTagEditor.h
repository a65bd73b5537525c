#pragma once

#include <QList>
#include <functional>

#include "browser/TagEditor.h"

namespace pellmora::test {

// Records what the tag dialog was shown; answers Cancel unless onEdit says otherwise.
class ScriptedTagEditor : public TTagEditor {
public:
    QList<TTagEdit> shown;
    std::function<bool(TTagEdit&)> onEdit;

    bool EditTag(TTagEdit& tag) override {
        shown.append(tag);
        return onEdit ? onEdit(tag) : false;
    }
};

}  // namespace pellmora::test
