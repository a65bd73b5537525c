/*
 * Tests the film-information grabber in two layers. The first covers the pure helpers that pull
 * text out of HTML, decode entities, encode query values and deal result indices to workers. The
 * second runs the whole search-and-fetch cycle against the test server from GatherServerFixture.
 * GatherFixture builds a TInfInternalWebGather on source 1 and hooks every callback to append a
 * line to events. It waits on Busy(), so each test can compare the exact order of busy, status,
 * details and end notices. Later tests send failing pages, time limits, size caps, a stop flag and
 * the grabber's destruction mid-fetch through the same path.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <memory>

#include "app/InetUnit.h"
#include "net/GatherFixture.h"
#include "net/GatherParse.h"
#include "net/GatherThread.h"
#include "net/InfGather.h"
#include "reports/HtmlUtils.h"

using namespace pellmora;

namespace {

// ExtractBetween matches the markers case-insensitively from index from. It returns the text up to
// the end marker with its position, or "" and -1 when either marker is missing.
TEST(GatherText, ExtractStripAndDecode) {
    struct Between {
        const char *start, *end, *text;
        int from;
        const char* found;
        int pos;
    } between[] = {
        {"<b>", "</b>", "x<B>bold</B>", 0, "bold", 4},
        {"<b>", "</b>", "<b>a</b><b>c</b>", 1, "c", 11},
        {"<b>", "</b>", "<b>open", 0, "", -1},
        {"<i>", "</i>", "<b>a</b>", 0, "", -1},
    };
    // pos is where the found text begins: in "<b>a</b><b>c</b>", searching from 1 skips the first
    // tag, the second "<b>" sits at 8, so "c" is at 11.
    for (const Between& c : between) {
        const TExtracted e = ExtractBetween(c.start, c.end, c.text, c.from);
        EXPECT_EQ(e.text, QString(c.found)) << c.text;
        EXPECT_EQ(e.pos, c.pos) << c.text;
    }
    // An unclosed tag at the end is dropped, while a lone '>' outside any tag is kept.
    EXPECT_EQ(StripTags("a<b>b</b>c<br"), "abc");
    EXPECT_EQ(StripTags("1 > 0 <i>x</i>"), "1 > 0 x");

    // Named and decimal entities decode; an unknown name, or a known one in other case, gives
    // character 31; an '&' followed by a space, or with no ';' after the name, stays as written.
    const std::pair<QString, QString> entities[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"a&nbsp;b", "a b"},
        {"&#65;&#1046;", QString("A") + QChar(0x416)},
        {"&eacute;t&eacute; &yuml;", QString("\u00e9t\u00e9 \u00ff")},
        {"&bogus;", QString(QChar(31))},
        {"&AMP;", QString(QChar(31))},
        {"fish & chips; done", "fish & chips; done"},
        {"&lt;b&gt;", "<b>"},
        {"end &a", "end &a"},
        {"&#x41;", QString(QChar(0))},
    };
    for (const auto& [in, out] : entities) EXPECT_EQ(DecodeEntities(in), out) << in.toStdString();
}

TEST(GatherText, QueryValueEncodesEveryReservedCharacter) {
    // Everything except letters, digits and "-_.~" is percent-encoded, '%' included; each of the
    // seven non-ASCII letters becomes a single escaped byte.
    const std::pair<QString, QString> cases[] = {
        {"Tom & Jerry", "Tom%20%26%20Jerry"},
        {"a+b=c?d#e", "a%2Bb%3Dc%3Fd%23e"},
        {"50%/x:y", "50%25%2Fx%3Ay"},
        {"Abc-_.~9", "Abc-_.~9"},
        {QString("Матрица"), "%CC%E0%F2%F0%E8%F6%E0"},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(GatherQueryValue(text), value) << text.toStdString();
}

// Without multithreading, one worker takes every index. Otherwise index i goes to worker i mod the
// worker count, which is capped by maxThreads: 5 over 2 gives {0,2,4} and {1,3}. With maxThreads
// 0, each of the 4 indices gets its own worker.
TEST(GatherDeal, WorkersAndTheirIndices) {
    const auto range = [](int n) {
        QList<int> l;
        for (int i = 0; i < n; ++i) l << i;
        return l;
    };
    struct Case {
        bool multithread;
        int maxThreads, n;
        QList<QList<int>> workers;
    } cases[] = {
        {false, 10, 25, {range(25)}},
        {true, 10, 3, {{0}, {1}, {2}}},
        {true, 0, 4, {{0}, {1}, {2}, {3}}},
        {true, 10, 10, {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}}},
        {true, 2, 5, {{0, 2, 4}, {1, 3}}},
        {true,
         10,
         25,
         {{0, 10, 20},
          {1, 11, 21},
          {2, 12, 22},
          {3, 13, 23},
          {4, 14, 24},
          {5, 15},
          {6, 16},
          {7, 17},
          {8, 18},
          {9, 19}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DealGatherIndices(range(c.n), c.multithread, c.maxThreads), c.workers)
            << c.multithread << " T=" << c.maxThreads << " n=" << c.n;
}

// Wraps the grabber so every callback appends one line to events, letting tests check the order of
// notices.
struct GatherFixture : test::GatherServerFixture {
    std::unique_ptr<TInfInternalWebGather> g;
    QStringList events;

    void SetUp() override {
        GatherServerFixture::SetUp();
        g = std::make_unique<TInfInternalWebGather>(config);
        g->SetSource(1);
        g->OnBusyChanged = [this](TInfCustomGather& x) { events << (x.Busy() ? "busy" : "idle"); };
        g->OnStatusChanged = [this](TInfCustomGather& x) { events << "status " + x.Status(); };
        g->OnSearchEnded = [this](TInfCustomGather&) { events << "search ended"; };
        g->OnDetailsArrived = [this](TInfCustomGather&, int i, TInfHolder&) {
            events << QString("details %1").arg(i);
        };
        g->OnAllDetailsDone = [this](TInfCustomGather&) { events << "all done"; };
    }

    void search(const QString& text) {
        g->SetSearchText(text);
        g->Search();
        // Search runs in the background; the event loop is pumped until Busy clears, up to the
        // fixture's 120 s limit.
        ASSERT_TRUE(waitFor([this] { return !g->Busy(); }));
    }
    void fetchAll() {
        g->FetchAll();
        ASSERT_TRUE(waitFor([this] { return !g->Busy(); }));
    }
    QStringList titles() const {
        QStringList t;
        for (int i = 0; i < g->ResultCount(); ++i) t << g->Result(i).Title;
        return t;
    }
    QString detail(int index, const QString& name) const {
        for (const auto& [n, v] : g->Result(index).Details)
            if (n == name) return v;
        return "<none>";
    }
};

TEST_F(GatherFixture, SearchListsCandidatesWithTheirOwnYears) {
    search("matrix");
    EXPECT_EQ(titles(), (QStringList{QString("Матрица (1999)"), QString("Без года"),
                                     QString("Матрица: Перезагрузка (2003)"),
                                     QString("Последний без года")}));
    EXPECT_EQ(g->Result(2).URL, server.url("/level/1/film/3/id_film/3/view_sinopsys/ok/"));
    EXPECT_TRUE(g->Result(0).NeedsDetails);
    // One whole search gives busy, three status steps, idle, and search ended last.
    EXPECT_EQ(events, (QStringList{"busy", "status Connecting to 127.0.0.1...", "status Parsing...",
                                   "status Done.", "idle", "search ended"}));

    // The same text again adds the candidates once more; another text starts anew.
    search("matrix");
    // Repeating "matrix" appends its 4 candidates again, so 4 + 4 = 8.
    EXPECT_EQ(g->ResultCount(), 8);
    search("nothing");
    EXPECT_EQ(g->ResultCount(), 0);
    EXPECT_EQ(events.last(), "search ended");

    events.clear();
    // Empty search text starts nothing: no busy flag and no events.
    g->SetSearchText("");
    g->Search();
    EXPECT_FALSE(g->Busy());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(GatherFixture, TheFirstSourceIsNotParsed) {
    search("matrix");
    g->SetSource(0);
    EXPECT_EQ(g->Source(), 0);
    // Fetching on source 0 marks every result done without storing details, yet still reports all
    // done.
    fetchAll();
    for (int i = 0; i < g->ResultCount(); ++i) {
        EXPECT_FALSE(g->Result(i).NeedsDetails);
        EXPECT_TRUE(g->Result(i).Details.isEmpty());
    }
    EXPECT_EQ(events.last(), "all done");
    search("other");
    EXPECT_EQ(g->ResultCount(), 0);
    EXPECT_EQ(events.last(), "search ended");
    EXPECT_EQ(g->SourceName(0), "IMDb");
    EXPECT_EQ(g->SourceLanguage(1), "RU");
    // Past the known sources, the name is empty.
    EXPECT_EQ(g->SourceName(2), "");
}

TEST_F(GatherFixture, SearchSendsTheTextAsTyped) {
    const QString text = QString("Tom & Jerry + Друзья=2? #1");
    search(text);
    EXPECT_EQ(titles(), QStringList{text + " (2001)"});
}

TEST_F(GatherFixture, DetailsArriveForEveryResult) {
    search("matrix");
    g->Multithread = true;
    g->FetchAll();
    // Four results with multithreading give four workers, one index each.
    EXPECT_EQ(g->Workers().size(), 4);
    ASSERT_TRUE(waitFor([this] { return !g->Busy(); }));
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(g->Result(i).NeedsDetails) << i;
        EXPECT_FALSE(g->Result(i).Loading) << i;
    }
    EXPECT_EQ(events.count("all done"), 1);
    EXPECT_EQ(events.last(), "all done");
    EXPECT_EQ(events.filter("details").size(), 4);

    // Compared as a list, so the order of the pairs matters as well as their values.
    EXPECT_EQ(g->Result(0).Details, (QList<QPair<QString, QString>>{
                                        {"title", QString("Фильм 1")},
                                        {"year", "1999"},
                                        {"country", QString("США, Австралия")},
                                        {"original_title", "The Film 1"},
                                        {"tag", QString("Добро пожаловать")},
                                        {"director", QString("Энди")},
                                        {"description", QString("Человек & машина: A") + QChar(31) +
                                                            QString(" <b>жирно</b> курсив a & b;")},
                                    }));
    // A page without some rows stores only what it has.
    EXPECT_EQ(detail(1, "country"), "<none>");
    EXPECT_EQ(detail(1, "director"), "<none>");
    EXPECT_EQ(detail(1, "description"), "<none>");
    EXPECT_EQ(detail(1, "year"), "2000");

    // Nothing left to fetch: the workers skip everything and still report the end.
    events.clear();
    // With nothing needing details, the workers skip every index, yet busy, idle and all done
    // still arrive.
    fetchAll();
    EXPECT_EQ(events, (QStringList{"busy", "idle", "all done"}));

    // The selected result is fetched again even though it has its details.
    events.clear();
    g->SetSelected(2);
    g->FetchSelected();
    ASSERT_TRUE(waitFor([this] { return !g->Busy(); }));
    EXPECT_TRUE(events.contains("details 2"));
}

TEST_F(GatherFixture, ManyResultsAreDealtToTenWorkersOrOne) {
    search("many");
    ASSERT_EQ(g->ResultCount(), 25);
    g->Multithread = true;
    g->FetchAll();
    ASSERT_EQ(g->Workers().size(), 10);
    // 25 results dealt over 10 workers: worker 0 takes 0, 10 and 20, while worker 9 takes 9 and
    // 19.
    EXPECT_EQ(g->Workers()[0]->Indices(), (QList<int>{0, 10, 20}));
    EXPECT_EQ(g->Workers()[9]->Indices(), (QList<int>{9, 19}));
    ASSERT_TRUE(waitFor([this] { return !g->Busy(); }));
    EXPECT_EQ(events.filter("details").size(), 25);
    EXPECT_EQ(detail(24, "original_title"), "The Film 25");

    g->Multithread = false;
    g->SetMaxThreads(3);
    EXPECT_EQ(g->MaxThreads(), 3);
    g->SetMaxThreads(256);
    // 256 is rejected, and MaxThreads stays at 3.
    EXPECT_EQ(g->MaxThreads(), 3);
    g->SetSelected(4);
    g->FetchSelected();
    // A selected fetch runs a single worker for its one index.
    EXPECT_EQ(g->Workers().size(), 1);
    ASSERT_TRUE(waitFor([this] { return !g->Busy(); }));
}

TEST_F(GatherFixture, FailedPagesEndTheirWorkersQuietly) {
    // With these limits, the first four pages fail and the sixth still arrives.
    config.InetTimeLimit = 3;
    config.InetMaxSizeKB = 1024;
    search("faulty");
    ASSERT_EQ(titles(), (QStringList{"drop (2000)", "trickle (2000)", "loop (2000)", "big (2000)",
                                     "bad (2000)", "slow (2000)"}));
    g->Multithread = true;
    fetchAll();
    EXPECT_EQ(events.last(), "all done");
    for (int i = 0; i < 4; ++i) {
        // A failed page leaves its result still needing details and no longer loading.
        EXPECT_TRUE(g->Result(i).NeedsDetails) << titles()[i].toStdString();
        EXPECT_TRUE(g->Result(i).Details.isEmpty()) << titles()[i].toStdString();
        EXPECT_FALSE(g->Result(i).Loading);
    }
    // Bytes that are no page are read as one that lacks every row.
    EXPECT_FALSE(g->Result(4).NeedsDetails);
    EXPECT_EQ(detail(5, "original_title"), "The Film 6");
    // The grabber says why the pages failed.
    EXPECT_TRUE(g->Error().startsWith("Cannot reach 127.0.0.1: ")) << g->Error().toStdString();
}

// A site that cannot be reached, or answers with an error, ends the search with a word
// that names the host and the reason.
TEST_F(GatherFixture, AnUnreachableOrFailingSiteIsTold) {
    const struct {
        QString address;
        QString error;
    } cases[] = {
        {"http://127.0.0.1:1", "Cannot reach 127.0.0.1: Couldn't connect to server"},
        {server.url("/fail"), "Cannot reach 127.0.0.1: HTTP 500"},
        {server.url("/trickle"), "Cannot reach 127.0.0.1: Timeout was reached"},
    };
    // A 2 s limit keeps the trickle case short.
    config.InetTimeLimit = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        // The address is read from config on each search, so changing it between searches takes
        // effect.
        config.GatherKinoPoiskAddress = c.address;
        events.clear();
        search("other");
        EXPECT_EQ(g->ResultCount(), 0);
        EXPECT_EQ(g->Error(), c.error);
        // The error text also becomes the status text.
        EXPECT_EQ(g->Status(), c.error);
        EXPECT_TRUE(events.contains("status " + c.error));
        EXPECT_EQ(events.last(), "search ended");
    }
    // A detail page that fails is told the same way.
    config.GatherKinoPoiskAddress = server.url("");
    search("matrix");
    EXPECT_EQ(g->Error(), "");
    // Points only result 0 at a failing path, so just its detail fetch errs.
    g->Result(0).URL = server.url("/fail/level/1/film/1/");
    g->SetSelected(0);
    g->FetchSelected();
    ASSERT_TRUE(waitFor([this] { return !g->Busy(); }));
    EXPECT_EQ(g->Error(), "Cannot reach 127.0.0.1: HTTP 500");
    EXPECT_TRUE(g->Result(0).NeedsDetails);
    // The next fetch that works clears it.
    g->SetSelected(1);
    g->FetchSelected();
    ASSERT_TRUE(waitFor([this] { return !g->Busy(); }));
    EXPECT_EQ(g->Error(), "");
    EXPECT_FALSE(g->Result(1).NeedsDetails);
}

TEST_F(GatherFixture, DownloadsEndOnTimeLimitSizeCapAndStop) {
    config.InetTimeLimit = 2;
    config.InetMaxSizeKB = 1024;
    for (const char* path : {"/trickle/", "/big/", "/loop/", "/drop/"})
        EXPECT_THROW(DownloadUrl(config, server.url(path)), EInetError) << path;
    // The slow detail page still comes through in full within the same limits.
    EXPECT_EQ(DownloadUrl(config, server.url("/slow/level/1/film/1/")).size() > 100, true);

    config.InetTimeLimit = 3600;
    // A stop flag that is already set ends the download even under a 3600 s limit.
    const std::atomic_bool stop{true};
    EXPECT_THROW(DownloadUrl(config, server.url("/trickle/"), QString(), &stop), EInetError);
}

TEST_F(GatherFixture, GrabberGoneWhileTenWorkersFetch) {
    // The long limit keeps all ten workers waiting on their pages, so the grabber is destroyed
    // mid-fetch.
    config.InetTimeLimit = 3600;
    search("hold");
    ASSERT_EQ(g->ResultCount(), 10);
    g->Multithread = true;
    g->FetchAll();
    ASSERT_EQ(g->Workers().size(), 10);
    // Waits until every result is Loading, which means all ten workers have started.
    ASSERT_TRUE(waitFor([this] {
        for (int i = 0; i < g->ResultCount(); ++i)
            if (!g->Result(i).Loading) return false;
        return true;
    }));
    events.clear();
    // Destroying the grabber while its workers run must fire no callback.
    g.reset();
    EXPECT_TRUE(events.isEmpty());
    // Late queued calls (thread ends) find nothing to do.
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.isEmpty());
}

}  // namespace
