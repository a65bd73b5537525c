/*
 * Provides the windows that augments fill, and the menu that opens augments. TAugmentCommands owns
 * a TAugmentHost built on itself, fills the menu from the configured entries, and asks the host to
 * load an augment when an item is triggered. Its overrides of TAugmentWindows create TfrmWsChild
 * windows, set their captions, delete them and send resize events to augment windows, all passing
 * windows as void*. Each TfrmWsChild reports its resizes and its closing to the host under its id,
 * and stores whether it was maximized in the config.
 */
#include "browser/ui/WsChildUnit.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QMenu>

#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "pellmora/augment.h"

namespace pellmora {

TfrmWsChild::TfrmWsChild(TAugmentHost& host, TIniConfig& config, int id, QWidget* parent)
    : QWidget(parent), host_(host), config_(config), id_(id) {
    setObjectName("frmWsChild");
    resize(480, 360);
}

void TfrmWsChild::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    host_.Resized(id_);
}

void TfrmWsChild::closeEvent(QCloseEvent* event) {
    host_.Closing(id_);
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Inside an MDI area the frame holds the maximized state, not the child; outside one, the
    // window's own state is used.
    config_.NewWndMaximize = frame ? frame->isMaximized() : isMaximized();
    event->accept();
}

TAugmentCommands::TAugmentCommands(TIniConfig& config, Prompter& prompter,
                                   std::function<void(QWidget*)> showWindow, QObject* parent)
    : QObject(parent),
      config_(config),
      prompter_(prompter),
      showWindow_(std::move(showWindow)),
      host_(std::make_unique<TAugmentHost>(*this)) {}

TAugmentCommands::~TAugmentCommands() = default;

void TAugmentCommands::FillMenu(QMenu* menu) {
    menu->clear();
    const std::vector<TAugmentMenuItem> items = AugmentMenuItems(config_.Augments);
    if (items.empty()) {
        menu->addAction("None")->setEnabled(false);
        return;
    }
    for (const TAugmentMenuItem& item : items) {
        QAction* a = menu->addAction(item.caption);
        a->setShortcut(QKeySequence(item.keys));
        // The item is captured by value, so the slot does not depend on the local vector that
        // FillMenu built.
        connect(a, &QAction::triggered, this, [this, item] { Open(item); });
    }
}

int TAugmentCommands::Open(const TAugmentMenuItem& item) {
    const int id = host_->LoadAugment(item.path);
    // A load result of 0 means the augment did not load; the user is told, and 0 goes back to the
    // caller.
    if (id == 0) prompter_.message(AugmentLoadFailure(item.entry), QString(), MsgIcon::None);
    return id;
}

void* TAugmentCommands::CreateHostWindow(int id) {
    auto* w = new TfrmWsChild(*host_, config_, id);
    if (showWindow_)
        showWindow_(w);
    else
        w->show();
    // Handed out as void* for the interface; SetCaption and DestroyHostWindow cast it back to
    // QWidget.
    return static_cast<QWidget*>(w);
}

void TAugmentCommands::SetCaption(void* hostWindow, const QString& caption) {
    static_cast<QWidget*>(hostWindow)->setWindowTitle(caption);
}

void TAugmentCommands::DestroyHostWindow(void* hostWindow) {
    auto* w = static_cast<QWidget*>(hostWindow);
    // Deleting the MDI frame also deletes the child window it holds.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        delete frame;
    else
        delete w;
}

void TAugmentCommands::SendResize(void* augmentWindow) {
    // sendEvent delivers at once, before SendResize returns.
    AugmentCommandEvent e(PM_AUGMENT_RESIZE_WPARAM, 0);
    QCoreApplication::sendEvent(static_cast<QObject*>(static_cast<QWidget*>(augmentWindow)), &e);
}

}  // namespace pellmora
