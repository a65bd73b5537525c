#pragma once

#include <QOpenGLWidget>
#include <QTimer>
#include <atomic>

struct mpv_render_context;

namespace pellmora {

class TPreviewPlayer;

// The preview's video, drawn by mpv's render API into this widget's GL context.
class TVideoArea : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit TVideoArea(TPreviewPlayer& player, QWidget* parent = nullptr);
    ~TVideoArea() override;

    bool Rendering() const { return render_ != nullptr; }
    qint64 FramesDrawn() const { return frames_; }
    // Full-screen and desktop windows are shown by the Preview panel.
    bool InOwnWindow() const { return isWindow(); }

Q_SIGNALS:
    void clicked();
    void doubleClicked();
    // Ctrl+Shift with X, C, V, F or D; Esc and Space while full screen.
    void keyCommand(int key);
    void frameDrawn();

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void freeRenderContext();
    static void onUpdate(void* self);

    TPreviewPlayer& player_;
    mpv_render_context* render_ = nullptr;
    QTimer hideCursor_;
    qint64 frames_ = 0;
    std::atomic<bool> updateQueued_{false};
};

}  // namespace pellmora
