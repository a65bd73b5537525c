#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <atomic>
#include <optional>

struct mpv_handle;

namespace pellmora {

// Graph states as the player reports them.
enum TGraphState { gsNoMedia = 0, gsStopped = 1, gsPaused = 2, gsRunning = 3 };

// 100-nanosecond units per second: positions are kept in them.
constexpr qint64 kUnitsPerSecond = 10000000;

// A position from whole seconds, "%2.2d:%2.2d", with "%d:" hours before when asked.
QString PreviewPositionText(qint64 units, bool withHours);
// The Preview panel's caption: the label, and " [current/stop]" while a seekable file is loaded.
QString PreviewCaption(const QString& label, int state, bool canSeek, qint64 current, qint64 stop);
// Where the position bar seeks to: stop * position / maximum, in 64 bits. A bar
// without a range (maximum 0, left by a file that failed to render) seeks nothing.
std::optional<qint64> SeekTargetOf(qint64 stop, qint64 barPosition, qint64 barMaximum);

class TIniConfig;

// The "Open..." prompt's filter as "text|patterns|..." pairs: the configured
// default media types first.
QString PreviewOpenFilter(const TIniConfig& config);
// A filter of "text|patterns|..." pairs in the form file dialogs take.
QString DialogFilterOf(const QString& pairs);

using TMpvOptions = QList<QPair<QByteArray, QByteArray>>;

// The player's logic over one mpv instance: the pending file and its start
// timer, loading, the graph states, rate and seeking. Every mpv failure is
// swallowed as "no media". Windows render its video through Handle().
class TPreviewPlayer : public QObject {
    Q_OBJECT
public:
    // The options the program plays with; tests replace the outputs.
    static TMpvOptions DefaultOptions();
    // Always set after the given options: the player opens the local file it is
    // given and nothing else (no network, no files it refers to, no scripts).
    static TMpvOptions ConfinementOptions();
    explicit TPreviewPlayer(const TMpvOptions& options = DefaultOptions(),
                            QObject* parent = nullptr);
    ~TPreviewPlayer() override;

    mpv_handle* Handle() const { return mpv_; }

    QString PendingFile() const { return pending_; }
    void SetPendingFile(const QString& path) { pending_ = path; }
    bool PlayAfterLoad() const { return playAfterLoad_; }
    QTimer& StartTimer() { return startTimer_; }
    QString Hint() const { return hint_; }
    bool PositionBarVisible() const { return barVisible_; }

    // Prepares a file: loads it after delay ms (at once for 0); a newer call
    // within the delay replaces it. A missing file clears the player.
    void PreviewFile(const QString& path, int delayMs, bool playAfterLoad);
    // Loads the pending file now.
    void LoadPending();
    // Unloads the file; the caption then shows the label alone.
    void StopPreview();
    // The selection left: no file waits, nothing plays, the bar is hidden.
    void Forget();
    void ClearGraph();

    void Play();
    void Pause();  // paused: runs; otherwise pauses
    void Stop();
    void ClickVideo();  // running: pause; otherwise run
    void SetRate(double rate);
    double Rate() const { return rate_; }

    int GraphState() const;
    bool CanSeek() const;
    qint64 CurrentPosition() const;  // 100-ns units
    qint64 StopPosition() const;
    void SetCurrentPosition(qint64 units);
    // Seeks from the position bar's place; nothing for a bar without a range.
    void SeekFromBar(qint64 position, qint64 maximum);
    bool EndReached() const { return endReached_; }
    QString Caption(const QString& label) const;

    // Video output is ready (a window has set up rendering); loading waits for it.
    void SetOutputReady(bool ready);
    // Video comes back after the window's rendering was set up anew.
    void ReloadVideo();
    bool OutputReady() const { return outputReady_; }

Q_SIGNALS:
    // Anything shown (state, position, caption) may have changed.
    void changed();
    void hintChanged(const QString& hint);
    void positionBarVisibleChanged(bool visible);
    // The file played to its end.
    void endReached();
    // Loading of the current file failed; the player holds no media.
    void loadFailed();
    // mpv is about to end: whoever renders from it lets go first.
    void shuttingDown();

private:
    void drainEvents();
    void setHint(const QString& hint);
    void setBarVisible(bool visible);
    void clearAfterFailure();
    void command(const QList<QByteArray>& args);
    void setFlag(const char* name, bool value);
    double doubleProperty(const char* name) const;
    bool flagProperty(const char* name) const;
    static void onWakeup(void* self);

    mpv_handle* mpv_ = nullptr;
    QString pending_;
    bool playAfterLoad_ = false;
    QTimer startTimer_;
    QTimer positionTimer_;
    QString hint_;
    bool barVisible_ = false;
    bool hasMedia_ = false;
    bool stopped_ = false;
    bool endReached_ = false;
    bool outputReady_ = true;
    bool loadWhenReady_ = false;
    qint64 entryId_ = -1;
    double rate_ = 1.0;
    std::atomic<bool> wakeupQueued_{false};
};

}  // namespace pellmora
