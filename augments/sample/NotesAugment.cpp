// The sample augment: a notes pad with a clock. It needs nothing from Pellmora
// but Qt; its notes are kept in the user's data folder between uses.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>

#include "pellmora/augment.h"

namespace {

QString NotesFile() {
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/pellmora";
    QDir().mkpath(dir);
    return dir + "/sample-augment-notes.txt";
}

class NotesPad : public QWidget {
public:
    // Lays the clock label above the editor, fills the editor from the notes file when it opens,
    // then starts a one-second timer and sizes the pad to the whole host.
    explicit NotesPad(QWidget* host) : QWidget(host) {
        setObjectName("SampleAugmentNotes");
        auto* layout = new QVBoxLayout(this);
        clock_ = new QLabel(this);
        text_ = new QPlainTextEdit(this);
        text_->setPlaceholderText("Notes of your own; they are kept when the window closes.");
        layout->addWidget(clock_);
        layout->addWidget(text_);
        QFile f(NotesFile());
        if (f.open(QIODevice::ReadOnly)) text_->setPlainText(QString::fromUtf8(f.readAll()));
        // Loading counts as an edit to the document, so the flag is cleared here; otherwise an
        // untouched pad would rewrite the file on close.
        text_->document()->setModified(false);
        timer_ = new QTimer(this);
        QObject::connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_->start(1000);
        // Called once at once so the label is not blank until the first timeout.
        Tick();
        setGeometry(host->rect());
        show();
    }
    // The editor is a child widget, so it is still alive here; its children are deleted only
    // afterwards, by the QWidget destructor. A failed open drops the edits without a message.
    ~NotesPad() override {
        // Another pad may be open on the same notes: only a changed one writes them.
        if (!text_->document()->isModified()) return;
        QFile f(NotesFile());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text_->toPlainText().toUtf8());
    }

protected:
    // Every command event is consumed, whatever its wParam; only the resize command refits the pad
    // to its parent. All other events go to QWidget.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Type(PM_AUGMENT_COMMAND_EVENT)) {
            auto* c = static_cast<pellmora::AugmentCommandEvent*>(e);
            if (c->wParam == PM_AUGMENT_RESIZE_WPARAM && parentWidget())
                setGeometry(parentWidget()->rect());
            return true;
        }
        return QWidget::event(e);
    }

private:
    void Tick() {
        clock_->setText(QDateTime::currentDateTime().toString("dddd d MMMM yyyy, HH:mm:ss"));
    }

    QLabel* clock_;
    QPlainTextEdit* text_;
    QTimer* timer_;
};

}  // namespace

extern "C" {

// Copies at most size - 1 characters and always ends the buffer with a zero, so size 3 gives "No".
// A size of zero or less leaves the buffer untouched and returns 0.
__attribute__((visibility("default"))) int32_t WsGetInfo(char* buffer, int32_t size) {
    const char caption[] = "Notes";
    if (size <= 0) return 0;
    std::strncpy(buffer, caption, size_t(size) - 1);
    buffer[size - 1] = 0;
    return 1;
}

__attribute__((visibility("default"))) PmWindow WsLoad(PmWindow host) {
    if (!host) return nullptr;
    // The pad is a child of the host. WsUnload deletes it through the same QWidget pointer, and
    // the virtual destructor then runs the saving in ~NotesPad.
    return static_cast<QWidget*>(new NotesPad(static_cast<QWidget*>(host)));
}

__attribute__((visibility("default"))) int32_t WsUnload(PmWindow window) {
    delete static_cast<QWidget*>(window);
    return 0;
}
}
