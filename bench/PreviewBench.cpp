// Time from loading a clip to its first frame on screen; run on a (virtual) X display.
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <clocale>
#include <cstdio>

#include "../tests/support/ScriptedPrompter.h"
#include "app/IniUnit.h"
#include "browser/PreviewPlayer.h"
#include "browser/ui/PreviewView.h"
#include "browser/ui/VideoArea.h"
#include "platform/AppPaths.h"

using namespace pellmora;

// Measures ten times how long the view takes, after PreviewFile, to draw a frame it had not drawn
// before, and prints the worst of the ten. It returns 1 without timing anything when the video
// area has not begun rendering within 10 seconds.
int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // This runs after QApplication is built, because QApplication can change the process locale.
    // Numbers then keep the C locale's form.
    std::setlocale(LC_NUMERIC, "C");
    TMpvOptions options = TPreviewPlayer::DefaultOptions();
    options.append(qMakePair(QByteArray("ao"), QByteArray("null")));
    TPreviewPlayer player(options);
    QTemporaryDir dir;
    TIniConfig config(dir.filePath("p.ini"), AppPaths::portable(dir.path()));
    test::ScriptedPrompter prompter;
    TPreviewView view(player, config, prompter);
    view.resize(480, 360);
    view.show();
    // The loop handles events for at most 20 ms per pass, for up to 10 seconds. Without this wait,
    // the first round would also time the GL set-up.
    QDeadlineTimer ready(10000);
    while (!view.VideoArea()->Rendering() && !ready.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (!view.VideoArea()->Rendering()) {
        std::printf("no GL rendering on this display\n");
        return 1;
    }
    double worst = 0;
    const int rounds = 10;
    for (int i = 0; i < rounds; ++i) {
        // Each round clears the graph, so the clip is loaded anew. Pending events are handled
        // before the frame count is read as the round's baseline.
        player.ClearGraph();
        QApplication::processEvents();
        const qint64 before = view.VideoArea()->FramesDrawn();
        QElapsedTimer t;
        t.start();
        player.PreviewFile(PELLMORA_CLIP, 0, false);
        QDeadlineTimer deadline(10000);
        // The loop polls about every 200 microseconds between event passes. A round that never
        // draws counts as roughly 10000 ms instead of ending the run.
        while (view.VideoArea()->FramesDrawn() == before && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(200);
        }
        // Nanoseconds divided by 1e6 give milliseconds, so 123456789 ns becomes 123.457 ms.
        worst = std::max(worst, t.nsecsElapsed() / 1e6);
    }
    std::printf("%-52s %10.3f ms   (goal <= 300 ms)\n", "preview: first frame after loading, worst",
                worst);
    return 0;
}
