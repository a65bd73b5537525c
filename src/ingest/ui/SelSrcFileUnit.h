#pragma once

#include <QDialog>

#include "ingest/MediaLocations.h"

class QLabel;
class QRadioButton;

namespace pellmora {

// The source-choice dialog: which of a record's locations to use.
class TdlgSelSourceFile : public QDialog {
    Q_OBJECT
public:
    explicit TdlgSelSourceFile(const SourceChoice& choice, QWidget* parent = nullptr);

    // The checked kind, or -1.
    int CheckedKind() const;
    // What clicking a kind's picture does.
    void PictureClick(int kind);

    QRadioButton* Radio[4] = {};
    QLabel* Picture[4] = {};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace pellmora
