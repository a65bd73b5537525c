#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QHBoxLayout;
class QMdiArea;
class QToolBar;
class QWidget;

namespace pellmora {

// The buttons of the open child windows: in the "Window list" toolbar, or attached
// at the end of the menu bar behind "Detach".
class TWindowList : public QObject {
    Q_OBJECT
public:
    // attach and detach: the toolbar's "Attach" and the menu bar's "Detach" buttons.
    // Given ones belong to their owner, who calls SetAttached; else they are made here.
    TWindowList(QMdiArea& mdi, QToolBar& listToolbar, QToolBar& menuBar, QAction* attach = nullptr,
                QAction* detach = nullptr);

    // "Window list" of View, Toolbars: checked while the list is shown.
    QAction* ShowItem() const { return showItem_; }
    QAction* AttachItem() const { return attach_; }
    QAction* DetachItem() const { return detach_; }

    void SetShown(bool shown);
    bool Shown() const { return shown_; }
    void SetAttached(bool attached);  // keeps the shown state
    bool Attached() const { return attached_; }
    // At the first showing: shown when the toolbar is visible or the list is attached.
    void InitialShow();

    // The buttons follow the child windows; rebuilt when windows come and go.
    void Rebuild();
    int ButtonCount() const;
    // Stops following the child windows; the frame is being destroyed.
    void Shutdown();

    // The Window menu's arrangements of the child windows.
    void CycleWindows();
    void CascadeWindows();
    void TileHorizontally();  // side by side, one above the other
    void TileVertically();
    void ArrangeWindows();
    void MinimizeAllWindows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeStrip();
    void fill(QWidget* strip);

    QMdiArea& mdi_;
    QToolBar& listToolbar_;
    QToolBar& menuBar_;
    QAction* showItem_ = nullptr;
    QAction* attach_ = nullptr;
    QAction* detach_ = nullptr;
    QAction* detachSep1_ = nullptr;
    QAction* detachSep2_ = nullptr;
    QWidget* toolbarStrip_ = nullptr;
    QWidget* menuStrip_ = nullptr;
    QAction* menuStripAction_ = nullptr;
    bool shown_ = true;
    bool attached_ = false;
    bool rebuildQueued_ = false;
};

}  // namespace pellmora
