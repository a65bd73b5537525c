#pragma once

#include <QIcon>
#include <QPoint>
#include <QStringList>
#include <QWidget>

class QActionGroup;
class QMenu;

namespace pellmora {

class IniFile;
class TIniConfig;

// The float bar: a small always-on-top window on the desktop showing the program's
// icon. It takes dropped files, restores the main window on a double-click and
// carries its own transparency.
class TfrmFloatBar : public QWidget {
    Q_OBJECT
public:
    // The bar belongs to the desktop (no parent); config holds its transparency.
    TfrmFloatBar(TIniConfig& config, const QIcon& icon);
    ~TfrmFloatBar() override;

    // Position section and keys: "Float_Bar", "frmFloatBar_Left" and "frmFloatBar_Top".
    void LoadPosition(const IniFile& ini);
    void SavePosition(IniFile& ini) const;
    // Default place, then the saved one from the configuration file, kept on screen.
    void PlaceAtStart();
    // Sets the alpha value (5..255), stores it in the configuration and checks its item.
    void SetTransparency(int alpha);
    void SetTransparencyPercent(int percent);

    QMenu* PopupMenu() const { return popup_; }

Q_SIGNALS:
    void restoreRequested();
    void exitRequested();
    void filesDropped(const QStringList& files);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void KeepInside();

    TIniConfig& config_;
    QIcon icon_;
    QMenu* popup_ = nullptr;
    QActionGroup* alphaGroup_ = nullptr;
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace pellmora
