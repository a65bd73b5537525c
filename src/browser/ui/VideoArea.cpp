/*
 * Draws the preview player's mpv video into an OpenGL widget and turns mouse and key input into
 * signals. initializeGL creates mpv's render context on the widget's GL context and tells the
 * player it may load. mpv's update callback queues a repaint onto the GUI thread, and paintGL
 * renders into the widget's framebuffer, or clears to black while there is no render context.
 * freeRenderContext undoes this when the GL context goes, the player shuts down or the widget is
 * destroyed, and marks output as not ready again.
 */
#include "browser/ui/VideoArea.h"

#include <mpv/render_gl.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include "browser/PreviewPlayer.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// Gives mpv OpenGL function addresses from whichever context is current; with none current it
// returns null.
void* procAddress(void*, const char* name) {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    return c ? reinterpret_cast<void*>(c->getProcAddress(name)) : nullptr;
}

}  // namespace

TVideoArea::TVideoArea(TPreviewPlayer& player, QWidget* parent)
    : QOpenGLWidget(parent), player_(player) {
    setObjectName("VideoWindow");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 48);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Loading waits until this widget can draw.
    player_.SetOutputReady(false);
    hideCursor_.setSingleShot(true);
    hideCursor_.setInterval(3000);
    connect(&hideCursor_, &QTimer::timeout, this, [this] { setCursor(Qt::BlankCursor); });
    connect(&player_, &TPreviewPlayer::shuttingDown, this, &TVideoArea::freeRenderContext);
}

TVideoArea::~TVideoArea() {
    // The base class destroys the context after this object is gone: no call back into it then.
    if (QOpenGLContext* c = context()) disconnect(c, nullptr, this, nullptr);
    freeRenderContext();
}

void TVideoArea::initializeGL() {
    // A floating or full-screen move gives the widget a new context.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TVideoArea::freeRenderContext,
            Qt::UniqueConnection);
    // Skipped without a player handle, or when a render context already exists, so a repeat call
    // does not make a second one.
    if (!player_.Handle() || render_) return;
    mpv_opengl_init_params gl{&procAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    const int rc = mpv_render_context_create(&render_, player_.Handle(), params);
    if (rc < 0) {
        qCWarning(lcBrowser) << "Video rendering could not start:" << mpv_error_string(rc);
        render_ = nullptr;
        return;
    }
    mpv_render_context_set_update_callback(render_, &TVideoArea::onUpdate, this);
    player_.ReloadVideo();
    player_.SetOutputReady(true);
}

void TVideoArea::onUpdate(void* self) {
    // Called on mpv's threads: only queue the work onto ours.
    auto* w = static_cast<TVideoArea*>(self);
    // exchange lets only the first callback in a burst queue a task; later ones return until that
    // task has run and reset the flag.
    if (w->updateQueued_.exchange(true)) return;
    QMetaObject::invokeMethod(
        w,
        [w] {
            w->updateQueued_ = false;
            // Only a new frame from mpv triggers a repaint.
            if (w->render_ && (mpv_render_context_update(w->render_) & MPV_RENDER_UPDATE_FRAME))
                w->update();
        },
        Qt::QueuedConnection);
}

void TVideoArea::paintGL() {
    if (!render_) {
        QOpenGLFunctions* f = context()->functions();
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // mpv needs the size in device pixels: a 400x300 widget at ratio 2 gives 800x600.
    mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()), int(width() * ratio),
                       int(height() * ratio), 0};
    int flip = 1;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(render_, params);
    ++frames_;
    Q_EMIT frameDrawn();
}

void TVideoArea::freeRenderContext() {
    if (!render_) return;
    // mpv's GL objects go with the context that made them.
    const bool current = context() && context()->isValid();
    if (current) makeCurrent();
    // The update callback is cleared first so mpv stops calling onUpdate with this widget.
    mpv_render_context_set_update_callback(render_, nullptr, nullptr);
    mpv_render_context_free(render_);
    render_ = nullptr;
    if (current) doneCurrent();
    player_.SetOutputReady(false);
}

void TVideoArea::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Q_EMIT clicked();
    QOpenGLWidget::mousePressEvent(e);
}

void TVideoArea::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Q_EMIT doubleClicked();
}

void TVideoArea::mouseMoveEvent(QMouseEvent* e) {
    unsetCursor();
    // Each move shows the cursor and restarts the 3-second timer that blanks it again.
    hideCursor_.start();
    QOpenGLWidget::mouseMoveEvent(e);
}

void TVideoArea::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    // Extra modifiers such as Alt do not stop the match, since only the Ctrl and Shift bits are
    // compared.
    const bool ctrlShift = (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) ==
                           (Qt::ControlModifier | Qt::ShiftModifier);
    const bool command = ctrlShift && (key == Qt::Key_X || key == Qt::Key_C || key == Qt::Key_V ||
                                       key == Qt::Key_F || key == Qt::Key_D);
    // Escape and Space are taken only when the widget is its own window; otherwise they go on to
    // the base class like every unlisted key.
    const bool fullScreenKey = isWindow() && (key == Qt::Key_Escape || key == Qt::Key_Space);
    if (command || fullScreenKey) {
        Q_EMIT keyCommand(key);
        e->accept();
        return;
    }
    QOpenGLWidget::keyPressEvent(e);
}

}  // namespace pellmora
