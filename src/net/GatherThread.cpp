/*
 * Runs one grabber job on its own thread. The constructor snapshots the source, the list
 * generation and a copy of the settings, so later changes on the grabber do not reach a running
 * job. Every touch of the grabber's results goes through report, which runs on the grabber's
 * thread and blocks until done. That blocking keeps lambdas that capture locals by reference
 * valid. run always reports the worker's end, even after an exception.
 */
#include "net/GatherThread.h"

#include <QUrl>

#include "app/InetUnit.h"
#include "net/GatherParse.h"
#include "net/InfGather.h"
#include "platform/Logging.h"

namespace pellmora {

TWebGatherThread::TWebGatherThread(TInfInternalWebGather& gather, int mode,
                                   const QString& searchText, const QList<int>& indices)
    : gather_(gather),
      mode_(mode),
      searchText_(searchText),
      indices_(indices),
      source_(gather.Source()),
      generation_(gather.generation()),
      config_(std::make_shared<const TIniConfig>(gather.config_)) {}

void TWebGatherThread::report(const std::function<void(TInfInternalWebGather&)>& f) {
    QMetaObject::invokeMethod(
        &gather_,
        [this, &f] {
            // Once the grabber is being destroyed, f is skipped. The call still returns because
            // the destructor keeps delivering these queued calls.
            if (!gather_.dying_) f(gather_);
        },
        Qt::BlockingQueuedConnection);
}

void TWebGatherThread::status(const QString& text) {
    report([&text](TInfInternalWebGather& g) { g.SetStatus(text); });
}

void TWebGatherThread::run() {
    try {
        if (mode_ == 0)
            search();
        else
            details();
    } catch (const std::exception& e) {
        qCWarning(lcNet) << "web grabber worker failed:" << e.what();
    }
    // Reported on every path, so the grabber's worker list and busy flag stay right.
    report([this](TInfInternalWebGather& g) { g.workerEnded(this); });
}

QByteArray TWebGatherThread::download(const QString& url) {
    try {
        // stop_ is handed to the download, so Stop can end a transfer in progress.
        return DownloadUrl(*config_, url, QString(), &stop_, true);
    } catch (const EInetError& e) {
        // A stop asked for (the window closing, Stop) is no failure to tell.
        if (!stop_) {
            const QString text = "Cannot reach " + QUrl(url).host() + ": " + e.reason();
            report([this, &text](TInfInternalWebGather& g) {
                if (g.generation() == generation_) g.SetError(text);
            });
        }
        // Rethrown so the caller abandons the rest of its work.
        throw;
    }
}

void TWebGatherThread::search() {
    // Only source 1 has a search parser; for any other source, only the worker's end is reported.
    if (source_ != 1) return;
    const QString base = gather_.SourceAddress(1);
    status("Connecting to " + QUrl(base).host() + "...");
    const QByteArray page = download(GatherSearchUrl(base, searchText_));
    status("Parsing...");
    for (const TGatherCandidate& c : ParseGatherSearchPage(page, base)) {
        report([this, &c](TInfInternalWebGather& g) {
            // A report for a list cleared since the start is dropped.
            if (g.generation() != generation_) return;
            g.Result(g.AddResult(c.title)).URL = c.url;
        });
    }
    status("Done.");
}

void TWebGatherThread::details() {
    // f runs on the result of the current index, when that result still exists.
    const auto onResult =
        [this](const std::function<void(TInfInternalWebGather&, TInfHolder&)>& f) {
            report([this, &f](TInfInternalWebGather& g) {
                // The index is checked as well, because an index may lie beyond the results that
                // exist.
                if (g.generation() == generation_ && current_ >= 0 && current_ < g.ResultCount())
                    f(g, g.Result(current_));
            });
        };
    for (const int index : indices_) {
        current_ = index;
        bool take = false;
        onResult([this, &take](TInfInternalWebGather&, TInfHolder& r) {
            // The claim is made on the grabber's thread, so two workers never take one result.
            // Mode 1 skips results that are already complete; mode 2 refetches them.
            if (r.Loading || (mode_ == 1 && !r.NeedsDetails)) return;
            r.Loading = true;
            // The address is copied while on the grabber's thread, so the download never touches
            // the result itself.
            currentUrl_ = r.URL;
            take = true;
        });
        if (!take) continue;
        bool failed = false;
        try {
            if (source_ == 1) {
                status("Connecting...");
                const QByteArray page = download(currentUrl_);
                status("Parsing...");
                const auto values = ParseGatherDetailPage(page);
                onResult([&values, index](TInfInternalWebGather& g, TInfHolder& r) {
                    for (const auto& [name, value] : values) r.SetDetail(name, value);
                    // Cleared before the event, so that the host shows the result as complete.
                    r.NeedsDetails = false;
                    if (g.OnDetailsArrived) g.OnDetailsArrived(g, index, r);
                });
                status("Done.");
            } else {
                // Sources without a detail parser just mark the result complete.
                onResult([](TInfInternalWebGather&, TInfHolder& r) { r.NeedsDetails = false; });
            }
        } catch (const std::exception&) {
            failed = true;
        }
        // Cleared even after a failure, so the result can be fetched again.
        onResult([](TInfInternalWebGather&, TInfHolder& r) { r.Loading = false; });
        // After a failed page the worker ends, leaving its remaining indices untouched.
        if (failed) return;
    }
}

}  // namespace pellmora
