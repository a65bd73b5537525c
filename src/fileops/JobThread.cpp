/*
 * Runs a job's worker on its own QThread and lets it report to the window's thread. Start creates
 * the thread, which first waits in holdWhileSuspended until Resume, Terminate or Detach, and then
 * calls Run. Suspend, Resume, Terminate and Detach change flags under m_ and wake cv_ where a
 * waiter needs it. callOnUi queues a function to UiContext's thread and blocks the worker until it
 * has run or the job is detached. message uses callOnUi to ask the prompter.
 */
#include "fileops/JobThread.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <memory>

#include "platform/Logging.h"

namespace pellmora {

namespace {

// A report running on the window's thread; abandoned when the worker is detached.
struct UiCall {
    std::function<void()> fn;
    bool done = false;
    bool abandoned = false;
};

}  // namespace

TJobThread::~TJobThread() { stopThread(); }

// Detach comes first, so a worker held before Run or blocked in callOnUi wakes up and wait can
// return; a second call returns at once because thread_ is nulled.
void TJobThread::stopThread() {
    if (!thread_) return;
    Detach();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

void TJobThread::Start() {
    if (thread_) return;
    // Read here, before the worker exists, so the worker compares threads later without asking
    // UiContext.
    if (UiContext) uiThread_ = UiContext->thread();
    thread_ = QThread::create([this] {
        holdWhileSuspended();
        Run();
    });
    thread_->start();
}

// A job that never started counts as ended.
bool TJobThread::Wait(unsigned long ms) { return !thread_ || thread_->wait(ms); }

void TJobThread::Resume() {
    std::lock_guard g(m_);
    suspended_ = false;
    cv_.notify_all();
}

void TJobThread::Suspend() {
    std::lock_guard g(m_);
    suspended_ = true;
}

bool TJobThread::Suspended() const {
    std::lock_guard g(m_);
    return suspended_;
}

void TJobThread::Terminate() {
    std::lock_guard g(m_);
    terminated_ = true;
    cv_.notify_all();
}

// Read without m_, since terminated_ is atomic.
bool TJobThread::Terminated() const { return terminated_; }

// Clearing suspended_ and setting terminated_ lets a worker held before Run pass the wait and see
// the stop.
void TJobThread::Detach() {
    std::lock_guard g(m_);
    detached_ = true;
    terminated_ = true;
    suspended_ = false;
    cv_.notify_all();
}

void TJobThread::holdWhileSuspended() {
    std::unique_lock lk(m_);
    cv_.wait(lk, [this] { return !suspended_ || terminated_; });
}

bool TJobThread::callOnUi(const std::function<void()>& fn) {
    std::unique_lock lk(m_);
    // Once detached, UiContext may be gone: not even its thread is asked for.
    if (detached_) return false;
    // With no UiContext, or when already on its thread, fn runs here; queuing it and waiting would
    // block forever. m_ is released first so fn can call members that lock it.
    if (!UiContext || uiThread_ == QThread::currentThread() ||
        (!uiThread_ && UiContext->thread() == QThread::currentThread())) {
        lk.unlock();
        fn();
        return true;
    }
    // Shared so the UiCall lives for whichever side finishes last: the waiting worker or the
    // queued lambda.
    auto call = std::make_shared<UiCall>();
    call->fn = fn;
    // Detach runs on the window's thread too, so an abandoned call is never half run.
    QMetaObject::invokeMethod(
        UiContext,
        [this, call] {
            {
                std::lock_guard g(m_);
                if (call->abandoned) return;
            }
            call->fn();
            std::lock_guard g(m_);
            call->done = true;
            cv_.notify_all();
        },
        Qt::QueuedConnection);
    cv_.wait(lk, [&] { return call->done || detached_; });
    // lk still holds m_ here, and the lambda checks abandoned under m_, so a call given up now
    // never runs fn later.
    if (!call->done) call->abandoned = true;
    return call->done;
}

Answer TJobThread::message(const QString& text, const QString& caption, MsgIcon icon,
                           MsgButtons buttons, bool* answered) {
    // The fallback answer is No for a Yes/No question and Ok otherwise; it comes back when there
    // is no prompter or the call was abandoned.
    Answer a = buttons == MsgButtons::YesNo ? Answer::No : Answer::Ok;
    if (answered) *answered = false;
    if (!prompter) {
        qCWarning(lcFileOps) << "job" << Id << "has no prompter for:" << caption;
        return a;
    }
    const bool done = callOnUi([&] { a = prompter->message(text, caption, icon, buttons); });
    if (answered) *answered = done;
    return a;
}

}  // namespace pellmora
