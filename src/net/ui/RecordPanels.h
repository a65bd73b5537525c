#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QToolButton;

namespace pellmora {

// A panel of the record window's stacks: a header that folds the panel to a
// height of 20 pixels and opens it again to the height it had.
class TCollapsePanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kFoldedHeight = 20;

    TCollapsePanel(const QString& caption, QWidget* client, QWidget* parent = nullptr);

    QWidget* Client() const { return client_; }
    QToolButton* Header() const { return header_; }
    bool Folded() const { return folded_; }
    // Folds an open panel, remembering its height, or opens a folded one.
    void Toggle();

Q_SIGNALS:
    void toggled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* header_;
    QWidget* client_;
    bool folded_ = false;
    int openHeight_ = 0;
};

// Keeps the panels top to bottom without gaps: each one's top is the previous
// one's top plus its height plus 1, from the first panel's top; every panel takes
// width. Returns the height the stack needs.
int LayOutPanelStack(const QList<TCollapsePanel*>& panels, int width);

// Where the two columns of a panel's client of width w go: the right one starts
// at 60% of w, the left one ends 6 pixels before it, the right one ends 6 pixels
// before w.
struct TColumns {
    int leftEnd, rightStart, rightEnd;
};
TColumns PanelColumns(int width);

}  // namespace pellmora
