// Measurements through the real main window, run in a fresh child process:
// opening, refreshes, re-sorting, drag data and search, each to the list
// view's next paint. The window is reached by object names only.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "../tests/support/ScriptedCatalogueDialogs.h"
#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/ScriptedRecordEditor.h"
#include "../tests/support/ScriptedSourceDialogs.h"
#include "bench/BenchSupport.h"
#include "bench/CatalogueGenerator.h"
#include "browser/MainListModel.h"
#include "browser/PreviewPlayer.h"
#include "browser/ui/DataBasePanel.h"
#include "catalogue/DataUnit.h"
#include "ingest/Aliases.h"
#include "ingest/FolderScan.h"
#include "records/ui/RecordActions.h"
#include "shell/AppCore.h"
#include "shell/ui/MainUnit.h"

using namespace pellmora;

namespace {

// Counts the paints of the list's viewport.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void out(const char* key, double value) {
    std::printf("%s=%.9g\n", key, value);
    std::fflush(stdout);
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The processor time of the last toNextPaint: on a busy machine it shows how much
// of the elapsed time was this program's own work.
double lastCpu = 0;

// Runs action, then lets events run until the list has painted again.
double toNextPaint(PaintCounter& counter, const std::function<void()>& action) {
    const int before = counter.paints;
    QElapsedTimer t;
    t.start();
    const double cpu = cpuSeconds();
    action();
    while (counter.paints == before && t.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    lastCpu = cpuSeconds() - cpu;
    return t.nsecsElapsed() / 1e9;
}

// A figure and the processor time it took.
void outTimed(const char* key, double seconds) {
    out(key, seconds);
    out((QByteArray(key) + "_cpu").constData(), lastCpu);
}

QAction* refreshAction(QWidget& w) {
    if (auto* a = w.findChild<QAction*>("ListRefreshItem")) return a;
    if (auto* bar = w.findChild<QToolBar*>("DataBaseToolbar"))
        for (QAction* a : bar->actions())
            if (a->text() == "Refresh") return a;
    return nullptr;
}

// Seconds on CLOCK_MONOTONIC, the clock the parent stamps a child's start with.
double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The list following changes of known records: one rating set by the window's
// command, 100 records committed as an import does, 100 real clips through the
// import path, another connection's edit (noticed by the idle check), and the
// processor time of 10 s of idling.
bool followChanges(TfrmMain& w, TAppContext& ctx, const QString& catalogue, PaintCounter& counter) {
    TDbConnection& conn = ctx.dm.MainADOConnection;
    auto* view = w.findChild<QTreeView*>("MainListView");
    QAbstractItemModel* model = view->model();
    if (model->rowCount() < 3) return true;
    const int row = model->rowCount() / 2;
    view->selectionModel()->setCurrentIndex(
        model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(model->index(row, 0));
    QApplication::processEvents();
    // Ratings run from 0 to 5, and the catalogue keeps them for the next run: always a
    // rating other than the one shown, so that the edit changes the row.
    const qint64 edited = w.DataBase().Model()->Row(row).Info.N;
    const int rating = (w.DataBase().Model()->Row(row).Info.Rating + 1) % 6;
    const double editSeconds = toNextPaint(counter, [&] { w.Records().RatingClick(rating); });
    const int shown = model->rowCount() > row ? w.DataBase().Model()->Row(row).Info.Rating : -1;
    const qint64 stored =
        conn.ScalarValue("SELECT RATING FROM MAIN_TABLE WHERE N = ?", {edited}).toLongLong();
    if (shown == rating && stored == rating)
        outTimed("list_after_one_edit_s", editSeconds);
    else
        std::fprintf(stderr, "the edit did not set rating %d (stored %lld, shown %d)\n", rating,
                     stored, shown);

    const int before = model->rowCount();
    const qint64 lastBefore = conn.ScalarValue("SELECT max(N) FROM MAIN_TABLE").toLongLong();
    outTimed("list_after_import_100_s", toNextPaint(counter, [&] {
                 conn.BeginTransaction();
                 conn.Execute(
                     "INSERT INTO MAIN_TABLE (NAME, CATEGORY, RATING, FILESIZE, "
                     "LAST_IMPORTED) SELECT NAME || ' copy', CATEGORY, RATING, FILESIZE, "
                     "1 FROM MAIN_TABLE ORDER BY N LIMIT 100");
                 conn.Commit();
                 w.DataBase().FollowCatalogue();
             }));
    if (model->rowCount() != before + 100)
        std::fprintf(stderr, "the list showed %d new rows of 100\n", model->rowCount() - before);

    // 100 real clips, read and stored by the import a folder scan runs.
    const QString clips = qEnvironmentVariable("PELLMORA_BENCH_CLIPS");
    if (!clips.isEmpty()) {
        const int shownBefore = model->rowCount();
        TFolderScan scan(ctx.dm, ctx.prompter, ctx.volumes);
        QList<TFoundFile> files;
        if (!scan.TakeSnapshot(0)) qFatal("the catalogue snapshot cannot be taken");
        scan.ScanEntry(TAliasInfo("clips", false, "*.*", clips), files);
        scan.ReleaseSnapshot();
        int imported = 0;
        const double seconds = toNextPaint(counter, [&] {
            scan.BeginImport();
            imported = scan.ImportEntry(files);
            scan.EndImport();
            w.DataBase().FollowCatalogue();
        });
        if (imported == 100 && model->rowCount() == shownBefore + 100)
            outTimed("list_after_import_100_clips_s", seconds);
        else
            std::fprintf(stderr, "the clip import stored %d and the list showed %d new rows\n",
                         imported, model->rowCount() - shownBefore);
    }

    TDbConnection other;
    other.SetConnectionString("Data Source=" + catalogue);
    other.Open();
    const qint64 number = w.DataBase().Model()->Row(0).Info.N;
    QEventLoop seen;
    const auto watch =
        QObject::connect(model, &QAbstractItemModel::dataChanged, &seen, &QEventLoop::quit);
    QTimer::singleShot(60000, &seen, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    const double cpu = cpuSeconds();
    other.Execute("UPDATE MAIN_TABLE SET RATING = 1 + RATING % 9 WHERE N = ?", {number});
    seen.exec();
    lastCpu = cpuSeconds() - cpu;
    outTimed("list_external_change_s", t.nsecsElapsed() / 1e9);
    QObject::disconnect(watch);

    // Idle: the event loop waits, the change check runs once a second.
    QEventLoop idle;
    QTimer::singleShot(10000, &idle, &QEventLoop::quit);
    const double idleCpu = cpuSeconds();
    idle.exec();
    out("idle_check_cpu_pct", (cpuSeconds() - idleCpu) / 10.0 * 100.0);
    // The catalogue is the next run's too: the added records go again.
    other.Execute("DELETE FROM MAIN_TABLE WHERE N > ?", {lastBefore});
    other.Close();
    return true;
}

// A word typed into the search box key by key, each key timed to the list's next
// paint: the 95th percentile (nearest rank) of the keys, and the rows left.
bool typeSearch(TfrmMain& w, PaintCounter& counter) {
    auto* edit = w.findChild<QLineEdit*>("SearchEdit");
    if (!edit) {
        std::fprintf(stderr, "the search box was not found\n");
        return false;
    }
    // Clicking into the box reads the rows to narrow; the first key waits for them
    // when it comes sooner.
    QElapsedTimer t;
    t.start();
    w.ShowSearchPage();
    edit->setFocus();
    QApplication::processEvents();
    if (!w.DataBase().TypedSearchReady())
        std::fprintf(stderr, "the rows were not read ahead of the first key\n");
    out("search_index_s", t.nsecsElapsed() / 1e9);
    std::vector<double> keys;
    for (const QChar c : QString(bench::kSearchWord))
        keys.push_back(toNextPaint(counter, [&] { QTest::keyClick(edit, c.toLatin1()); }));
    std::sort(keys.begin(), keys.end());
    const size_t rank = (keys.size() * 95 + 99) / 100;  // nearest rank, 1-based
    out("search_keystroke_s", keys[rank - 1]);
    out("search_keystroke_max_s", keys.back());
    out("search_keystroke_rows", w.findChild<QTreeView*>("MainListView")->model()->rowCount());
    // Emptied by hand, the list shows every row again.
    edit->selectAll();
    toNextPaint(counter, [&] { QTest::keyClick(edit, Qt::Key_Backspace); });
    return true;
}

}  // namespace

// Prints key=value lines; lean: opening and refreshes only; open: the opening alone,
// to the first paint of the list the saved configuration asks for.
int RunWindowChild(QElapsedTimer& sinceApp, const QString& home, const QString& catalogue,
                   bool lean, bool open) {
    const double cpuAtStart = cpuSeconds();
    // When the parent started this process, for the opening counted from the exec on.
    const double startedAt = qEnvironmentVariable("PELLMORA_BENCH_STARTED").toDouble();
    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    test::ScriptedCatalogueDialogs catalogueDialogs;
    test::ScriptedSourceDialogs sourceDialogs;
    const QByteArray password = qgetenv("PELLMORA_BENCH_PASSWORD");
    if (!password.isEmpty())
        prompter.passwords.push_back({PasswordAnswer::Ok, QString::fromUtf8(password)});
    TAppContext ctx(AppPaths::portable(home, "bench"), prompter, editor, catalogueDialogs);
    // A server catalogue comes as its connection string.
    const bool server = IsServerConnectionString(catalogue);
    ctx.config.ConnStr = server ? catalogue : BuildJetConnectionString(catalogue);
    if (!ctx.config.Save()) qFatal("cannot write the benchmark's configuration");
    TPreviewPlayer player;  // the program makes its player before the window
    TfrmMain w({ctx.config, ctx.dm, ctx.lifecycle, ctx.session, ctx.prompter, sourceDialogs,
                ctx.volumes, ctx.paths.programDir(), player});
    if (w.NoCatalogue()) {
        std::fprintf(stderr, "the catalogue did not open\n");
        return 1;
    }
    auto* view = w.findChild<QTreeView*>("MainListView");
    auto* showAll = w.findChild<QToolButton*>("ShowAllButton");
    QAction* refresh = refreshAction(w);
    if (!view || !showAll || !refresh) {
        std::fprintf(stderr, "the main list, Show all or Refresh was not found\n");
        return 1;
    }
    PaintCounter counter;
    view->viewport()->installEventFilter(&counter);
    w.resize(1280, 900);
    if (open) {
        toNextPaint(counter, [&] { w.show(); });
        out("open_s", sinceApp.nsecsElapsed() / 1e9);
        if (startedAt > 0) out("open_process_s", monotonicSeconds() - startedAt);
        out("open_s_cpu", cpuSeconds() - cpuAtStart);
        out("rows", view->model()->rowCount());
        return 0;
    }
    // A first start opens on the uncategorised records; "Show all" (all categories)
    // then runs the process's first refresh of the whole list.
    toNextPaint(counter, [&] { w.show(); });
    const double first = toNextPaint(counter, [&] { showAll->click(); });
    outTimed("refresh_first_s", first);
    QAbstractItemModel* model = view->model();
    out("rows", model->rowCount());
    outTimed("refresh_repeat_s", toNextPaint(counter, [&] { showAll->click(); }));
    toNextPaint(counter, [&] { refresh->trigger(); });
    outTimed("refresh_again_s", toNextPaint(counter, [&] { refresh->trigger(); }));
    // The encrypted runs time the refreshes alone.
    // The server's runs time the list alone.
    if (password.isEmpty() && !server && !followChanges(w, ctx, catalogue, counter)) return 1;
    // The typed search's rows count in the peak.
    if (password.isEmpty() && !server && !typeSearch(w, counter)) return 1;
    if (lean) {
        out("peak_rss_bytes", static_cast<double>(bench::PeakRssBytes()));
        return 0;
    }

    // A click on the Title header of the list sorted by title reverses it.
    QHeaderView* header = view->header();
    const QString top = model->index(0, 0).data().toString();
    const QPoint onTitle(header->sectionViewportPosition(0) + 10, header->height() / 2);
    outTimed("resort_s", toNextPaint(counter, [&] {
                 QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, onTitle);
             }));
    if (model->rowCount() > 1 && model->index(0, 0).data().toString() == top)
        std::fprintf(stderr, "the header click did not reverse the list\n");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, onTitle);

    // A sort on a column whose keys no refresh made: the Info column showing file sizes.
    QAction* sizes = nullptr;
    for (QAction* a : w.findChildren<QAction*>())
        if (a->text() == "FileSize") sizes = a;
    if (!sizes) {
        std::fprintf(stderr, "the FileSize info mode was not found\n");
        return 1;
    }
    toNextPaint(counter, [&] { sizes->trigger(); });
    const QPoint onInfo(header->sectionViewportPosition(1) + 10, header->height() / 2);
    outTimed("resort_size_s", toNextPaint(counter, [&] {
                 QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, onInfo);
             }));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, onTitle);

    view->selectAll();
    const QModelIndexList all = view->selectionModel()->selectedIndexes();
    QElapsedTimer t;
    t.start();
    QMimeData* drag = model->mimeData(all);
    out("drag_s", t.nsecsElapsed() / 1e9);
    delete drag;
    view->clearSelection();

    auto* edit = w.findChild<QLineEdit*>("SearchEdit");
    auto* search = w.findChild<QPushButton*>("SearchButton");
    if (!edit || !search) {
        std::fprintf(stderr, "the search page was not found\n");
        return 1;
    }
    for (QAction* a : w.findChildren<QAction*>())
        if (a->text() == "Search in Alt Titles" || a->text() == "Search in Keywords" ||
            a->text() == "Search in Notes" || a->text() == "Search in Titles")
            a->setChecked(true);
    edit->setText(bench::kSearchWord);
    outTimed("search_s", toNextPaint(counter, [&] { search->click(); }));
    out("search_rows", model->rowCount());
    // Read last: the search, the sorts and the drag data count too.
    out("peak_rss_bytes", static_cast<double>(bench::PeakRssBytes()));
    return 0;
}
