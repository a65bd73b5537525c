#pragma once

#include <QList>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "app/IniUnit.h"

namespace pellmora {

class TInfInternalWebGather;

// One worker of the web grabber: a search (mode 0) or the details of its
// results (1: those that need them, 2: all of them). It reports to the grabber
// by blocking calls on the grabber's thread; the grabber outlives it.
class TWebGatherThread : public QThread {
    Q_OBJECT
public:
    TWebGatherThread(TInfInternalWebGather& gather, int mode, const QString& searchText,
                     const QList<int>& indices);

    int Mode() const { return mode_; }
    const QList<int>& Indices() const { return indices_; }
    // Ends the download in progress; the worker then ends as after a failed page.
    void Stop() { stop_ = true; }

protected:
    void run() override;

private:
    void search();
    void details();
    // The page at url; a failure is told to the grabber as its error, then thrown on.
    QByteArray download(const QString& url);
    // Runs f on the grabber's thread and waits for it; nothing once the grabber is going.
    void report(const std::function<void(TInfInternalWebGather&)>& f);
    void status(const QString& text);

    TInfInternalWebGather& gather_;
    const int mode_;
    const QString searchText_;
    const QList<int> indices_;
    const int source_;
    const int generation_;
    const std::shared_ptr<const TIniConfig> config_;
    std::atomic_bool stop_{false};
    int current_ = -1;
    QString currentUrl_;
};

}  // namespace pellmora
