#pragma once

#include <QPointer>
#include <QWidget>

#include "ingest/SourceDialogs.h"

namespace pellmora {

class Prompter;

// The location choice and the insert-disc prompt as the program shows them.
class QtSourceDialogs : public TSourceDialogs {
public:
    explicit QtSourceDialogs(Prompter& prompter) : prompter_(prompter) {}

    // The window both dialogs are centred on; the main window, once it exists.
    void setParentWindow(QWidget* parent) { parent_ = parent; }

    int SelectSource(const SourceChoice& choice) override;
    bool AskForDisc(TDiscWaiter& waiter) override;

private:
    Prompter& prompter_;
    QPointer<QWidget> parent_;
};

}  // namespace pellmora
