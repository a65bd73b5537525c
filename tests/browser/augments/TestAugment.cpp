// Augments for the tests, one source in several builds:
// TEST_AUGMENT_NO_UNLOAD leaves out WsUnload, TEST_AUGMENT_LOAD_FAILS makes WsLoad
// answer 0, TEST_AUGMENT_LONG_INFO fills the caption buffer without a NUL.
// Every call is written as a line to the file named by PELLMORA_AUGMENT_LOG.
#include <QFile>
#include <QWidget>
#include <cstring>

#include "pellmora/augment.h"

namespace {

void Log(const QByteArray& line) {
    const QString file = qEnvironmentVariable("PELLMORA_AUGMENT_LOG");
    if (file.isEmpty()) return;
    QFile f(file);
    if (f.open(QIODevice::Append)) f.write(line + "\n");
}

class Pane : public QWidget {
public:
    explicit Pane(QWidget* host) : QWidget(host) { setObjectName("TestAugmentPane"); }
    ~Pane() override { Log("deleted"); }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Type(PM_AUGMENT_COMMAND_EVENT)) {
            auto* c = static_cast<pellmora::AugmentCommandEvent*>(e);
            Log("command " + QByteArray::number(qulonglong(c->wParam), 16) + " " +
                QByteArray::number(qlonglong(c->lParam)) + " host " +
                QByteArray::number(parentWidget()->width()));
            return true;
        }
        return QWidget::event(e);
    }
};

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int32_t WsGetInfo(char* buffer, int32_t size) {
    Log("info " + QByteArray::number(size));
#ifdef TEST_AUGMENT_LONG_INFO
    std::memset(buffer, 'x', size_t(size));
#else
    std::strncpy(buffer, "Test augment", size_t(size));
#endif
    return 42;
}

EXPORT PmWindow WsLoad(PmWindow host) {
    Log("load");
#ifdef TEST_AUGMENT_LOAD_FAILS
    (void)host;
    return nullptr;
#else
    return static_cast<QWidget*>(new Pane(static_cast<QWidget*>(host)));
#endif
}

#ifndef TEST_AUGMENT_NO_UNLOAD
EXPORT int32_t WsUnload(PmWindow window) {
    Log("unload");
    delete static_cast<QWidget*>(window);
    return 0;
}
#endif
