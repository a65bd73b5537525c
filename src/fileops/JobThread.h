#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "app/Prompter.h"
#include "fileops/FileJob.h"

namespace pellmora {

// The thread of a job's worker: held until resumed, paused between steps,
// cancelled at the next one, and its reports run on the thread of UiContext
// while the worker waits.
class TJobThread : public TFileJob {
public:
    explicit TJobThread(int id) : TFileJob(id) {}
    ~TJobThread() override;

    // Wiring, set before Start.
    QObject* UiContext = nullptr;  // reports run on this object's thread
    Prompter* prompter = nullptr;

    void Start() override;
    QThread* Thread() const override { return thread_; }
    // Waits for the thread to end; true when it has.
    bool Wait(unsigned long ms = ULONG_MAX) override;
    void Resume() override;
    void Suspend() override;
    bool Suspended() const override;
    // Asks the worker to stop at its next step; a suspended worker stays held
    // until it is resumed.
    void Terminate() override;
    bool Terminated() const;
    void Detach() override;

    // The job itself, on the calling thread.
    virtual void Run() = 0;

protected:
    // Ends the thread before a derived worker's members go; every derived
    // destructor calls it first.
    void stopThread();
    bool callOnUi(const std::function<void()>& fn);
    // answered tells whether someone answered, or the default came back.
    Answer message(const QString& text, const QString& caption, MsgIcon icon,
                   MsgButtons buttons = MsgButtons::Ok, bool* answered = nullptr);
    void holdWhileSuspended();

    std::atomic<bool> terminated_{false};

private:
    QThread* thread_ = nullptr;
    QThread* uiThread_ = nullptr;  // UiContext's thread, read once on that thread
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool suspended_ = true;
    bool detached_ = false;
};

}  // namespace pellmora
