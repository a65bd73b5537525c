#pragma once

#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>

#include "browser/Augments.h"

class QMenu;

namespace pellmora {

class Prompter;
class TIniConfig;

// The child window an augment fills; it carries the augment's id.
class TfrmWsChild : public QWidget {
    Q_OBJECT
public:
    TfrmWsChild(TAugmentHost& host, TIniConfig& config, int id, QWidget* parent = nullptr);
    int Id() const { return id_; }
    // The augment's widgets are not in a layout: the window asks for room of its own.
    QSize sizeHint() const override { return {480, 360}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TAugmentHost& host_;
    TIniConfig& config_;
    int id_;
};

// The Tools menu's "&Augments" and the windows its items open.
class TAugmentCommands : public QObject, public TAugmentWindows {
    Q_OBJECT
public:
    // showWindow puts a new host window into the main window and shows it.
    TAugmentCommands(TIniConfig& config, Prompter& prompter,
                     std::function<void(QWidget* window)> showWindow, QObject* parent = nullptr);
    ~TAugmentCommands() override;

    TAugmentHost& Host() { return *host_; }
    // Rebuilds the menu from the configured entries.
    void FillMenu(QMenu* menu);
    // Opens the augment of an entry; tells the user when it cannot.
    int Open(const TAugmentMenuItem& item);

private:
    void* CreateHostWindow(int id) override;
    void SetCaption(void* hostWindow, const QString& caption) override;
    void DestroyHostWindow(void* hostWindow) override;
    void SendResize(void* augmentWindow) override;

    TIniConfig& config_;
    Prompter& prompter_;
    std::function<void(QWidget*)> showWindow_;
    std::unique_ptr<TAugmentHost> host_;
};

}  // namespace pellmora
