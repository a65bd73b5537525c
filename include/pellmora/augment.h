/* Pellmora augments: plug-ins that show their own widgets in a child window of
 * Pellmora's main window.
 *
 * An augment is a shared object (by custom named "*.aug") that exports the three
 * functions below with C linkage. Pellmora loads it with the system loader the
 * first time one of its windows is opened and unloads it when the last of its
 * windows is closed by the user. Every call comes on the program's main (GUI)
 * thread.
 *
 * A "window" here is a pointer to a QWidget of the Qt 6 that Pellmora runs on:
 * an augment that shows widgets links the same Qt libraries (Qt6Widgets) and is
 * built with the same compiler family; it needs nothing from Pellmora itself.
 *
 * An augment runs inside Pellmora's process: one that crashes takes the program
 * down with it, as any in-process plug-in can.
 */
#ifndef PELLMORA_AUGMENT_H
#define PELLMORA_AUGMENT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The host's child window and the augment's own window: QWidget pointers. */
typedef void* PmWindow;

/* The size of the buffer WsGetInfo fills, terminating NUL included. */
#define PM_AUGMENT_INFO_SIZE 260

/* Writes the augment's caption into buffer: a NUL-terminated text of at most
 * size - 1 (259) bytes, UTF-8. The host shows it as its window's caption; a
 * longer text is cut at 259 bytes. The result is kept by the host and has no
 * meaning to it. Called once for every window, before WsLoad. */
typedef int32_t (*PmWsGetInfo)(char* buffer, int32_t size);
int32_t WsGetInfo(char* buffer, int32_t size);

/* Makes the augment's window inside host (a QWidget the host shows in its
 * child window) and returns it; NULL when it cannot, and the host then closes
 * its window and tells the user. Called once for every window. */
typedef PmWindow (*PmWsLoad)(PmWindow host);
PmWindow WsLoad(PmWindow host);

/* The user closes the host's window: window is what WsLoad returned. This is
 * the augment's last call for it and the moment to delete its window; delete
 * it at once (not with deleteLater): the library may be unloaded when this
 * returns. The result is ignored. An augment without WsUnload is not loaded. */
typedef int32_t (*PmWsUnload)(PmWindow window);
int32_t WsUnload(PmWindow window);

/* Resize notification: whenever the host's window changes size, the host sends
 * (synchronously, QCoreApplication::sendEvent) an event of this type to the
 * augment's window, with wParam PM_AUGMENT_RESIZE_WPARAM and lParam 0. The
 * augment fits its window to its parent (the host) then. */
#define PM_AUGMENT_COMMAND_EVENT 1273 /* QEvent::User + 273 */
#define PM_AUGMENT_RESIZE_WPARAM 0xF000

#ifdef __cplusplus
} /* extern "C" */

#include <QEvent>

namespace pellmora {

/* The command event as the augment's window receives it. Compare the type
 * first, then read the fields through a static_cast:
 *
 *     bool event(QEvent* e) override {
 *         if (e->type() == QEvent::Type(PM_AUGMENT_COMMAND_EVENT)) {
 *             auto* c = static_cast<pellmora::AugmentCommandEvent*>(e);
 *             if (c->wParam == PM_AUGMENT_RESIZE_WPARAM) setGeometry(parentWidget()->rect());
 *             return true;
 *         }
 *         return QWidget::event(e);
 *     }
 *
 * or, from an event filter on the window, the same. */
class AugmentCommandEvent : public QEvent {
public:
    AugmentCommandEvent(uintptr_t w, intptr_t l)
        : QEvent(QEvent::Type(PM_AUGMENT_COMMAND_EVENT)), wParam(w), lParam(l) {}
    uintptr_t wParam;
    intptr_t lParam;
};

}  // namespace pellmora
#endif

#endif /* PELLMORA_AUGMENT_H */
