/*
 * Drives one mpv instance for the Preview panel. Free helpers format the caption's positions, turn
 * a position-bar place into a seek target and build the open-dialog filter. TPreviewPlayer owns
 * the handle, a start timer and a position timer. A path goes through PreviewFile into pending_
 * and is loaded by LoadPending, either at once, after the timer, or when SetOutputReady reports
 * the output ready. mpv's events come back through onWakeup, queued onto the object's thread, into
 * drainEvents. hasMedia_, stopped_, endReached_ and entryId_ are shared by every control method,
 * and GraphState combines them with mpv's "pause" property.
 */
#include "browser/PreviewPlayer.h"

#include <mpv/client.h>

#include <QFileInfo>
#include <clocale>
#include <cmath>

#include "ingest/FileImport.h"
#include "platform/Logging.h"

namespace pellmora {

namespace {

// Ids given to mpv_observe_property and returned as reply_userdata, so drainEvents can tell the
// changes apart; they start at 1, and drainEvents acts on opEofReached alone.
enum ObservedProperty : uint64_t { opEofReached = 1, opPause, opDuration, opSeekable };

}  // namespace

// Whole seconds, truncated: 37,250,000,000 units is 3725 s, which gives "1:02:05" with hours and
// "62:05" without.
QString PreviewPositionText(qint64 units, bool withHours) {
    const qint64 s = units / kUnitsPerSecond;
    if (withHours)
        return QString::asprintf("%d:%2.2d:%2.2d", int(s / 3600), int(s % 3600 / 60), int(s % 60));
    return QString::asprintf("%2.2d:%2.2d", int(s / 60), int(s % 60));
}

QString PreviewCaption(const QString& label, int state, bool canSeek, qint64 current, qint64 stop) {
    if (state == gsNoMedia || !canSeek) return label;
    // Both halves take the format chosen from stop, so a file of an hour or more shows its current
    // position as "0:00:10" too.
    const bool hours = stop >= 3600 * kUnitsPerSecond;
    return label + " [" + PreviewPositionText(current, hours) + "/" +
           PreviewPositionText(stop, hours) + "]";
}

std::optional<qint64> SeekTargetOf(qint64 stop, qint64 barPosition, qint64 barMaximum) {
    if (barMaximum <= 0) return std::nullopt;
    // For example, stop 6,000,000,000 units (600 s) and bar 250 of 1000 give 1,500,000,000 units,
    // 150 s; a negative maximum also seeks nothing.
    return stop * barPosition / barMaximum;
}

QString PreviewOpenFilter(const TIniConfig& config) {
    // The import prompt's list: the configured types, then every video type known today.
    QStringList parts;
    // Each filter adds two entries, so the join alternates text and patterns.
    for (const auto& [text, patterns] : ImportFileFilters(config)) parts << text << patterns;
    return parts.join('|');
}

QString DialogFilterOf(const QString& pairs) {
    const QStringList parts = pairs.split('|');
    QStringList filters;
    // Entries are taken in pairs; a trailing text with no patterns after it is dropped.
    // "Video|*.mkv; *.avi|All|*.*" becomes "Video (*.mkv *.avi);;All (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        // "*.*" names every file; on Linux many have no dot.
        if (patterns == QStringList{"*.*"}) patterns = {"*"};
        filters << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return filters.join(";;");
}

// vo=libmpv leaves drawing to whoever renders through Handle(), rather than to a window of mpv's
// own.
TMpvOptions TPreviewPlayer::DefaultOptions() {
    return {
        {"vo", "libmpv"},
        {"keep-open", "yes"},  // the file stays loaded at its end
        {"idle", "yes"},
        {"terminal", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"keepaspect", "yes"},  // letter-box
        {"audio-display", "no"},
    };
}

// The constructor checks each entry: if mpv refuses any one of them, the player is not started.
TMpvOptions TPreviewPlayer::ConfinementOptions() {
    // A catalogued "video" may be anything a download was named: the player reads
    // that one local file and nothing it names or points at.
    return {
        {"config", "no"},  // the user's mpv settings do not change the preview
        {"use-filedir-conf", "no"},
        {"load-scripts", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"osc", "no"},
        {"ytdl", "no"},  // a catalogue path never starts a downloader
        {"input-ipc-server", ""},
        {"resume-playback", "no"},
        // Playlists, EDL, cue sheets, archives, HLS and linked segments are references.
        {"access-references", "no"},
        {"load-unsafe-playlists", "no"},
        {"prefetch-playlist", "no"},
        {"ordered-chapters", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"cover-art-auto", "no"},
        // The demuxers read through the player's own stream of the file; whatever they
        // would open by name (the files of a concat list, the RTP ports of an SDP
        // description, network streams) is refused.
        {"demuxer-lavf-o", "protocol_whitelist="},
    };
}

// The timers are wired before mpv is created, so a player whose mpv failed to start still has
// working timers and reports no media.
TPreviewPlayer::TPreviewPlayer(const TMpvOptions& options, QObject* parent) : QObject(parent) {
    startTimer_.setSingleShot(true);
    connect(&startTimer_, &QTimer::timeout, this, &TPreviewPlayer::LoadPending);
    // While the bar shows, changed fires every 250 ms so the position and caption follow playback.
    positionTimer_.setInterval(250);
    connect(&positionTimer_, &QTimer::timeout, this, &TPreviewPlayer::changed);

    // mpv refuses to start unless numbers are read the C way.
    std::setlocale(LC_NUMERIC, "C");
    mpv_ = mpv_create();
    if (!mpv_) {
        qCWarning(lcBrowser) << "The player could not be created";
        return;
    }
    // A refused caller option is only logged, while a refused confinement option stops the start.
    for (const auto& [name, value] : options)
        if (mpv_set_option_string(mpv_, name.constData(), value.constData()) < 0)
            qCWarning(lcBrowser) << "Player option refused:" << name;
    // Set last, so that nothing given above undoes them; without any of them the
    // player plays nothing.
    bool confined = true;
    for (const auto& [name, value] : ConfinementOptions())
        if (mpv_set_option_string(mpv_, name.constData(), value.constData()) < 0) {
            qCWarning(lcBrowser) << "Player option refused:" << name;
            confined = false;
        }
    // Options are all set before mpv_initialize, because they are given to mpv ahead of its start.
    if (!confined || mpv_initialize(mpv_) < 0) {
        qCWarning(lcBrowser) << "The player could not be started";
        // mpv_ is nulled, so every later call takes its "no player" path.
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        return;
    }
    // Changes arrive as MPV_EVENT_PROPERTY_CHANGE events that carry the ids above.
    mpv_observe_property(mpv_, opEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, opPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, opDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, opSeekable, "seekable", MPV_FORMAT_FLAG);
    // Set last, once the handle is complete; the destructor clears it before destroying the
    // handle.
    mpv_set_wakeup_callback(mpv_, &TPreviewPlayer::onWakeup, this);
}

// shuttingDown lets a renderer using Handle() release it while the handle still exists. Clearing
// the callback keeps mpv's threads from reaching this object during teardown.
TPreviewPlayer::~TPreviewPlayer() {
    startTimer_.stop();
    positionTimer_.stop();
    if (!mpv_) return;
    Q_EMIT shuttingDown();
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    mpv_terminate_destroy(mpv_);
    mpv_ = nullptr;
}

void TPreviewPlayer::onWakeup(void* self) {
    // Called on mpv's threads: only queue the draining onto ours.
    auto* p = static_cast<TPreviewPlayer*>(self);
    // Many wakeups before the queued call runs produce one drain. The flag is reset before
    // draining, so a wakeup arriving during the drain queues another.
    if (p->wakeupQueued_.exchange(true)) return;
    QMetaObject::invokeMethod(
        p,
        [p] {
            p->wakeupQueued_ = false;
            p->drainEvents();
        },
        Qt::QueuedConnection);
}

void TPreviewPlayer::drainEvents() {
    bool any = false;
    while (mpv_) {
        // A timeout of 0 returns at once; MPV_EVENT_NONE means the queue is empty.
        mpv_event* ev = mpv_wait_event(mpv_, 0);
        if (ev->event_id == MPV_EVENT_NONE) break;
        any = true;
        if (ev->event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<mpv_event_end_file*>(ev->data);
            // End events of an entry replaced by a newer loadfile, or already stopped by
            // ClearGraph, carry another id or meet hasMedia_ false, and are skipped so they cannot
            // unload the current file.
            if (end->playlist_entry_id != entryId_ || !hasMedia_) continue;
            // The graph holds no media now; the bar stays as it is.
            hasMedia_ = false;
            entryId_ = -1;
            stopped_ = false;
            // Other reasons, such as a stop, only clear the state without a signal.
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                qCWarning(lcBrowser)
                    << "The player could not play a file:" << mpv_error_string(end->error);
                Q_EMIT loadFailed();
            } else if (end->reason == MPV_END_FILE_REASON_EOF) {
                endReached_ = true;
                Q_EMIT endReached();
            }
        } else if (ev->event_id == MPV_EVENT_PROPERTY_CHANGE &&
                   ev->reply_userdata == opEofReached) {
            // With keep-open the file stays loaded, so its end shows up as eof-reached turning
            // true. endReached_ stops the signal from firing twice.
            const auto* prop = static_cast<mpv_event_property*>(ev->data);
            const bool eof = prop->format == MPV_FORMAT_FLAG && *static_cast<int*>(prop->data);
            if (eof && hasMedia_ && !endReached_) {
                endReached_ = true;
                Q_EMIT endReached();
            }
        }
    }
    // One changed per drain, however many events it read.
    if (any) Q_EMIT changed();
}

void TPreviewPlayer::command(const QList<QByteArray>& args) {
    if (!mpv_) return;
    // mpv_command takes a null-terminated array; the QByteArrays in args keep the pointers valid
    // during the call.
    QVector<const char*> argv;
    for (const QByteArray& a : args) argv << a.constData();
    argv << nullptr;
    const int rc = mpv_command(mpv_, argv.data());
    if (rc < 0)
        qCWarning(lcBrowser) << "Player command failed:" << args.value(0) << mpv_error_string(rc);
}

void TPreviewPlayer::setFlag(const char* name, bool value) {
    if (!mpv_) return;
    int v = value ? 1 : 0;
    mpv_set_property(mpv_, name, MPV_FORMAT_FLAG, &v);
}

// False both for a cleared flag and for a failed read.
bool TPreviewPlayer::flagProperty(const char* name) const {
    int v = 0;
    if (!mpv_ || mpv_get_property(mpv_, name, MPV_FORMAT_FLAG, &v) < 0) return false;
    return v != 0;
}

double TPreviewPlayer::doubleProperty(const char* name) const {
    double v = 0;
    if (!mpv_ || mpv_get_property(mpv_, name, MPV_FORMAT_DOUBLE, &v) < 0) return 0;
    // Both a failed read and a non-finite value give 0, so positions derived from it are always
    // finite.
    return std::isfinite(v) ? v : 0;
}

void TPreviewPlayer::setHint(const QString& hint) {
    if (hint == hint_) return;
    hint_ = hint;
    Q_EMIT hintChanged(hint_);
}

// The timer follows every call; the signal fires only on a change.
void TPreviewPlayer::setBarVisible(bool visible) {
    if (visible)
        positionTimer_.start();
    else
        positionTimer_.stop();
    if (visible == barVisible_) return;
    barVisible_ = visible;
    Q_EMIT positionBarVisibleChanged(visible);
}

// Unlike StopPreview, this also hides the bar and the hint.
void TPreviewPlayer::clearAfterFailure() {
    ClearGraph();
    setHint(QString());
    setBarVisible(false);
    Q_EMIT changed();
}

// Resets the state at once, without waiting for mpv's end event, which drainEvents then ignores.
// It also cancels a load waiting for the output.
void TPreviewPlayer::ClearGraph() {
    loadWhenReady_ = false;
    // "stop" is sent only when something is loaded or a load was issued.
    if (hasMedia_ || entryId_ >= 0) command({"stop"});
    hasMedia_ = false;
    entryId_ = -1;
    stopped_ = false;
    endReached_ = false;
}

void TPreviewPlayer::PreviewFile(const QString& path, int delayMs, bool playAfterLoad) {
    // The previous file stops at once, even while the new one waits for its delay.
    ClearGraph();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        // Stopping the timer and emptying pending_ keeps an earlier scheduled load from firing.
        startTimer_.stop();
        pending_.clear();
        clearAfterFailure();
        return;
    }
    pending_ = path;
    playAfterLoad_ = playAfterLoad;
    startTimer_.setInterval(delayMs);
    startTimer_.stop();
    // A delay of 0 loads synchronously, inside this call.
    if (delayMs != 0)
        startTimer_.start();
    else
        LoadPending();
}

void TPreviewPlayer::LoadPending() {
    startTimer_.stop();
    ClearGraph();
    if (!mpv_ || pending_.isEmpty()) {
        clearAfterFailure();
        return;
    }
    // pending_ is kept; SetOutputReady(true) calls this again.
    if (!outputReady_) {
        loadWhenReady_ = true;
        return;
    }
    // isFile follows links and is true only for a regular file.
    if (!QFileInfo(pending_).isFile()) {
        // A folder is a playlist to the player, and a pipe or device holds it until
        // someone writes: neither is a film.
        qCWarning(lcBrowser) << "The player opens regular files only";
        // Unlike the other failures, the bar and hint stay, showing the refused path.
        setBarVisible(true);
        setHint(pending_);
        Q_EMIT loadFailed();
        Q_EMIT changed();
        return;
    }
    // Set before loadfile, so the file opens already paused or already playing.
    setFlag("pause", !playAfterLoad_);
    // An absolute path: a name is never read as a URL ("udp://...") or standard input ("-").
    const QByteArray file = QFileInfo(pending_).absoluteFilePath().toUtf8();
    const char* args[] = {"loadfile", file.constData(), "replace", nullptr};
    mpv_node result;
    const int rc = mpv_command_ret(mpv_, args, &result);
    if (rc < 0) {
        qCWarning(lcBrowser) << "The player could not load a file:" << mpv_error_string(rc);
        clearAfterFailure();
        return;
    }
    // loadfile's result map holds the new entry's id, which drainEvents matches against end
    // events.
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i)
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                entryId_ = result.u.list->values[i].u.int64;
    }
    mpv_free_node_contents(&result);
    // Media counts as loaded once the command is accepted; a file that fails later comes back as
    // an end-file error and loadFailed.
    hasMedia_ = true;
    // A file loaded paused reports gsStopped, not gsPaused.
    stopped_ = !playAfterLoad_;
    setBarVisible(true);
    setHint(pending_);
    Q_EMIT changed();
}

void TPreviewPlayer::SetOutputReady(bool ready) {
    outputReady_ = ready;
    // A false value only records the state; a deferred load runs on the next true.
    if (ready && loadWhenReady_) {
        loadWhenReady_ = false;
        LoadPending();
    }
}

void TPreviewPlayer::ReloadVideo() {
    if (hasMedia_) command({"video-reload"});
}

void TPreviewPlayer::StopPreview() {
    ClearGraph();
    Q_EMIT changed();
}

void TPreviewPlayer::Forget() {
    startTimer_.stop();
    pending_.clear();
    StopPreview();
    setBarVisible(false);
}

// With nothing loaded, the pending file loads now and the delay is cancelled. An empty pending
// path clears the player instead.
void TPreviewPlayer::Play() {
    if (GraphState() == gsNoMedia) {
        startTimer_.stop();
        playAfterLoad_ = true;
        LoadPending();
    }
    setFlag("pause", false);
    stopped_ = false;
    Q_EMIT changed();
}

void TPreviewPlayer::Pause() {
    // stopped_ is cleared below, so a stopped file becomes paused here.
    setFlag("pause", GraphState() != gsPaused);
    stopped_ = false;
    Q_EMIT changed();
}

void TPreviewPlayer::Stop() {
    setFlag("pause", true);
    // Stop is a seek to the start and a pause; stopped_ tells it apart from a plain pause, and
    // only with media loaded.
    if (hasMedia_) command({"seek", "0", "absolute"});
    stopped_ = hasMedia_;
    // Cleared so that reaching the end again signals again.
    endReached_ = false;
    Q_EMIT changed();
}

void TPreviewPlayer::ClickVideo() {
    const int state = GraphState();
    if (state == gsNoMedia) return;
    setFlag("pause", state == gsRunning);
    stopped_ = false;
    Q_EMIT changed();
}

void TPreviewPlayer::SetRate(double rate) {
    // Kept even without a player.
    rate_ = rate;
    if (mpv_) mpv_set_property(mpv_, "speed", MPV_FORMAT_DOUBLE, &rate);
    Q_EMIT changed();
}

int TPreviewPlayer::GraphState() const {
    if (!mpv_ || !hasMedia_) return gsNoMedia;
    // stopped_ wins over the pause flag, which is also set while stopped.
    if (stopped_) return gsStopped;
    return flagProperty("pause") ? gsPaused : gsRunning;
}

bool TPreviewPlayer::CanSeek() const { return hasMedia_ && flagProperty("seekable"); }

qint64 TPreviewPlayer::CurrentPosition() const {
    // Seconds to 100-ns units, rounded: 12.3456789 s gives 123,456,789.
    return hasMedia_ ? std::llround(doubleProperty("time-pos") * kUnitsPerSecond) : 0;
}

qint64 TPreviewPlayer::StopPosition() const {
    return hasMedia_ ? std::llround(doubleProperty("duration") * kUnitsPerSecond) : 0;
}

void TPreviewPlayer::SetCurrentPosition(qint64 units) {
    if (!hasMedia_) return;
    // Units back to seconds with three decimals: 15,000,000 gives "1.500".
    const QByteArray seconds = QByteArray::number(double(units) / kUnitsPerSecond, 'f', 3);
    command({"seek", seconds, "absolute+exact"});
    stopped_ = false;
    endReached_ = false;
    Q_EMIT changed();
}

void TPreviewPlayer::SeekFromBar(qint64 position, qint64 maximum) {
    if (const auto target = SeekTargetOf(StopPosition(), position, maximum))
        SetCurrentPosition(*target);
}

QString TPreviewPlayer::Caption(const QString& label) const {
    const int state = GraphState();
    // Returning early here skips the property reads.
    if (state == gsNoMedia) return label;
    return PreviewCaption(label, state, CanSeek(), CurrentPosition(), StopPosition());
}

}  // namespace pellmora
