#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/IniUnit.h"

namespace pellmora {

class TWebGatherThread;

// One candidate film of a search.
class TInfHolder {
public:
    QString Title;
    QString URL;
    bool NeedsDetails = true;
    bool Loading = false;
    // name=value in the order found; a name set again takes the new value.
    QList<QPair<QString, QString>> Details;

    void SetDetail(const QString& name, const QString& value);
};

// A grabber: searches a film by title and collects the details of its
// candidates. Events run on the UI thread.
class TInfCustomGather : public QObject {
    Q_OBJECT
public:
    explicit TInfCustomGather(QObject* parent = nullptr);
    ~TInfCustomGather() override;

    virtual void Search() = 0;
    virtual void FetchSelected() = 0;
    virtual void FetchAll() = 0;
    virtual void FetchDetails(const QList<int>& indices, bool force) = 0;

    QString Name() const { return name_; }
    QString SearchText() const { return searchText_; }
    void SetSearchText(const QString& text);
    QString Status() const { return status_; }
    void SetStatus(const QString& text);
    // Why the last search or fetch failed ("Cannot reach <host>: <reason>"); empty when
    // nothing failed. Cleared when a search or fetch starts.
    QString Error() const { return error_; }
    void SetError(const QString& text);
    bool Busy() const { return busy_; }

    void ClearResults();
    int AddResult(const QString& title);
    int ResultCount() const { return int(results_.size()); }
    TInfHolder& Result(int index) { return *results_[index]; }
    int Selected() const { return selected_; }
    void SetSelected(int index);

    std::function<void(TInfCustomGather&)> OnBusyChanged;
    std::function<void(TInfCustomGather&)> OnStatusChanged;
    std::function<void(TInfCustomGather&)> OnSearchEnded;
    std::function<void(TInfCustomGather&, int, TInfHolder&)> OnDetailsArrived;
    std::function<void(TInfCustomGather&)> OnAllDetailsDone;

protected:
    void setBusy(bool busy);
    // Counts the clearings: a worker's report about an older list is dropped.
    int generation() const { return generation_; }

    QString name_ = QStringLiteral("Simple info grabber");

private:
    QString searchText_;
    QString status_;
    QString error_;
    bool busy_ = false;
    std::vector<std::unique_ptr<TInfHolder>> results_;
    int selected_ = -1;
    int generation_ = 0;
};

// The grabber of the film databases on the web.
class TInfInternalWebGather : public TInfCustomGather {
    Q_OBJECT
public:
    // config: the download settings and the sites' addresses; each worker takes a copy.
    explicit TInfInternalWebGather(const TIniConfig& config, QObject* parent = nullptr);
    // Stops every worker and waits for them; none reports to the grabber any more.
    ~TInfInternalWebGather() override;

    void Search() override;
    void FetchSelected() override;
    void FetchAll() override;
    void FetchDetails(const QList<int>& indices, bool force) override;

    static constexpr int kSourceCount = 2;
    int SourceCount() const { return kSourceCount; }
    QString SourceName(int index) const;
    QString SourceAddress(int index) const;
    QString SourceLanguage(int index) const;
    int Source() const { return source_; }
    void SetSource(int index);
    bool Multithread = false;
    int MaxThreads() const { return maxThreads_; }
    void SetMaxThreads(int n);

    // The workers started and not ended yet.
    const QList<TWebGatherThread*>& Workers() const { return workers_; }
    // Asks every worker to stop: downloads end at once, the ends are reported.
    void StopAll();

private:
    friend class TWebGatherThread;
    void startWorker(int mode, const QList<int>& indices);
    void workerEnded(TWebGatherThread* worker);
    void reap();

    const TIniConfig& config_;
    int source_ = 0;
    int maxThreads_ = 10;
    QList<TWebGatherThread*> workers_;
    std::vector<std::unique_ptr<TWebGatherThread>> threads_;  // ended ones wait to be joined
    bool dying_ = false;
};

}  // namespace pellmora
