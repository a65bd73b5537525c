/*
 * Drives the record window's web-gather page against a local test server script. Searching by
 * title fills a tree with a source node and result nodes; grabbing fetches details with one or
 * more workers; "ApplyToRecordItem" copies gathered values into the edit fields, which reach the
 * catalogue only on "Apply". The fixture stores one record, points the gather address at the
 * server, and binds a standalone TfrmRecord to that record through SelectedRecord. While workers
 * run, waitFor keeps the event loop turning. Further tests check the folding panel layout of the
 * edit page, and that closing a window in an MDI area waits for ten busy workers and shows no
 * message.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>

#include "catalogue/DataUnit.h"
#include "net/InfGather.h"
#include "net/ui/RecordPanels.h"
#include "net/ui/RecordUnit.h"
#include "support/CatalogueFixture.h"
#include "support/TestServer.h"

using namespace pellmora;

namespace {

struct RecordWindowGather : test::CatalogueFixture {
    // SetUp asserts a positive port, so every test stops early if the script did not start.
    test::TestServer server{PELLMORA_TEST_DIR "/support/gather_server.py"};
    std::unique_ptr<TfrmRecord> w;
    QString number;
    int refreshes = 0;

    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_GT(server.port, 0);
        ASSERT_TRUE(openConfigured(newCatalogue()));
        conn().Execute("INSERT INTO MAIN_TABLE (NAME, DIRECTOR, YEAR) VALUES (?, ?, ?)",
                       {"Old title", "Nobody", 1900});
        number = conn().ScalarValue("SELECT max(N) FROM MAIN_TABLE").toString();
        dm().ReopenCatalogueTables();
        app->config.InetAccessType = 0;
        // With an empty path, url returns the server's base address, which the grabber uses for
        // every request.
        app->config.GatherKinoPoiskAddress = server.url("");
        w = std::make_unique<TfrmRecord>(app->config, dm(), prompter);
        w->SelectedRecord = [this] { return number; };
        w->RefreshList = [this] { ++refreshes; };
        w->FollowSelection();
        w->resize(900, 700);
        w->show();
    }

    // Polls done, processing events for up to 20 ms per pass, until it holds or 120 s pass. It
    // returns false on timeout so that callers can assert on it. Replies and worker signals arrive
    // only while events are processed, so a plain sleep would never finish.
    static bool waitFor(const std::function<bool()>& done) {
        const QDeadlineTimer deadline(120000);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    bool idle() {
        return waitFor([this] { return !w->Gather().Busy(); });
    }
    void searchFor(const QString& text) {
        // Index 3 is the "Gather" tab in the order Display, Edit, Storage, Gather checked below.
        w->RecordPages->setCurrentIndex(3);
        w->TitleBox->setEditText(text);
        // Return in the title box starts the search.
        QTest::keyClick(w->TitleBox, Qt::Key_Return);
    }
    // Child i of the first top-level item, which is the source node. No bounds are checked, so
    // callers assert childCount first.
    QTreeWidgetItem* node(int i) { return w->InfTreeView->topLevelItem(0)->child(i); }
    // In these tests result nodes read 0 after a search and 1 once grabbed, while the source node
    // reads 2.
    static int icon(QTreeWidgetItem* n) { return n->data(0, Qt::UserRole + 1).toInt(); }
    // The "<no field>" fallback makes a missing or other kind of widget fail comparisons with a
    // readable value.
    QString text(const QString& column) {
        QWidget* f = w->FieldWidget(column);
        if (auto* e = qobject_cast<QLineEdit*>(f)) return e->text();
        if (auto* m = qobject_cast<QPlainTextEdit*>(f)) return m->toPlainText();
        return "<no field>";
    }
    // Reads the committed row through the connection, not the window, so unsaved edits never show
    // here.
    QVariant stored(const QString& column) {
        return conn().ScalarValue("SELECT " + column + " FROM MAIN_TABLE WHERE N = ?",
                                  {number.toLongLong()});
    }
};

TEST_F(RecordWindowGather, SearchGrabAndPreview) {
    EXPECT_EQ(w->windowTitle(), "Internal Web Grabber");
    EXPECT_EQ(w->RecordPages->currentIndex(), 0);
    QStringList tabs;
    for (int i = 0; i < w->RecordPages->count(); ++i) tabs << w->RecordPages->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Display", "Edit", "Storage", "Gather"}));
    EXPECT_EQ(w->PreviewMemo->toPlainText(), "Select node...");
    // The title box proposes the record's title.
    EXPECT_EQ(w->TitleBox->currentText(), "Old title");

    // An empty title starts nothing.
    searchFor("");
    EXPECT_FALSE(w->Gather().Busy());

    searchFor("matrix");
    // Busy right after Return: the search runs asynchronously and finishes only through idle().
    EXPECT_TRUE(w->Gather().Busy());
    ASSERT_TRUE(idle());
    EXPECT_EQ(w->IndicatorImage(), 0);
    EXPECT_EQ(prompter.messageTexts(), QStringList{"search done."});
    QTreeWidgetItem* source = w->InfTreeView->topLevelItem(0);
    EXPECT_EQ(source->text(0), "KinoPoisk");
    EXPECT_EQ(icon(source), 2);
    ASSERT_EQ(source->childCount(), 4);
    EXPECT_EQ(node(3)->text(0), QString("Последний без года"));
    EXPECT_EQ(icon(node(0)), 0);

    w->InfTreeView->setCurrentItem(source);
    EXPECT_EQ(w->PreviewMemo->toPlainText(),
              "WebDB:\n  KinoPoisk\n  " + server.url("") + "\n  Language: RU");
    w->InfTreeView->setCurrentItem(node(0));
    EXPECT_EQ(w->PreviewMemo->toPlainText(),
              QString("Movie:\n  Title: Матрица (1999)\n  URL: ") +
                  server.url("/level/1/film/1/id_film/1/view_sinopsys/ok/") + "\n\n<Empty>");

    // The options set the grabber; their menus show what it has.
    w->findChild<QAction*>("MultithreadItem")->trigger();
    w->findChild<QAction*>("MaxThreads3Item")->trigger();
    EXPECT_TRUE(w->Gather().Multithread);
    EXPECT_EQ(w->Gather().MaxThreads(), 3);
    // Emitting aboutToShow makes the menu copy its checked states from the grabber, as it would on
    // opening.
    Q_EMIT w->MaxThreadsMenu->aboutToShow();
    EXPECT_TRUE(w->findChild<QAction*>("MaxThreads3Item")->isChecked());
    EXPECT_FALSE(w->findChild<QAction*>("MaxThreads10Item")->isChecked());

    w->findChild<QAction*>("GrabAllItem")->trigger();
    // With Multithread on and at most three threads, grabbing four nodes starts exactly three
    // workers.
    EXPECT_EQ(w->Gather().Workers().size(), 3);
    ASSERT_TRUE(idle());
    // Every node, including those fetched after a worker finished its first one, is marked
    // grabbed.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(icon(node(i)), 1) << i;
    EXPECT_EQ(prompter.messageTexts().last(), "gather done.");
    const QString preview = w->PreviewMemo->toPlainText();
    EXPECT_FALSE(preview.contains("<Empty>"));
    EXPECT_TRUE(preview.contains("\n  original_title = The Film 1\n")) << preview.toStdString();
    // Gathered markup stays text.
    EXPECT_TRUE(preview.contains(QString("<b>жирно</b>")));

    // "not found" does nothing on a double click.
    searchFor("nothing");
    ASSERT_TRUE(idle());
    ASSERT_EQ(w->InfTreeView->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(node(0)->text(0), "not found");
    w->InfTreeView->setCurrentItem(node(0));
    EXPECT_EQ(w->PreviewMemo->toPlainText(), "Nothing found here.");
    // Double-clicking a "not found" node must not start a grab.
    w->InfTreeViewDblClick(node(0));
    EXPECT_FALSE(w->Gather().Busy());
}

// A site that cannot be reached is told in the list, the status and a message.
TEST_F(RecordWindowGather, AnUnreachableSiteIsToldNotFoundEmpty) {
    // Nothing listens on port 1, so the connection is refused.
    app->config.GatherKinoPoiskAddress = "http://127.0.0.1:1";
    searchFor("matrix");
    ASSERT_TRUE(idle());
    // The same text appears in the message, the tree node and the status panel.
    const QString error = "Cannot reach 127.0.0.1: Couldn't connect to server";
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, error);
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Error);
    ASSERT_EQ(w->InfTreeView->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(node(0)->text(0), error);
    EXPECT_EQ(w->StatusPanel2->text(), error);
}

TEST_F(RecordWindowGather, GatheredValuesReachTheRecordOnlyOnApply) {
    EXPECT_EQ(text("NAME"), "Old title");
    EXPECT_EQ(text("DIRECTOR"), "Nobody");
    EXPECT_EQ(text("YEAR"), "1900");
    searchFor("matrix");
    ASSERT_TRUE(idle());
    // A double click grabs only that node, so node 0 keeps its ungrabbed icon.
    w->InfTreeViewDblClick(node(2));
    ASSERT_TRUE(idle());
    EXPECT_EQ(icon(node(2)), 1);
    EXPECT_EQ(icon(node(0)), 0);
    w->InfTreeView->setCurrentItem(node(2));
    w->findChild<QAction*>("ApplyToRecordItem")->trigger();
    // Applying gathered values switches to the Edit tab, index 1.
    EXPECT_EQ(w->RecordPages->currentIndex(), 1);
    EXPECT_EQ(text("NAME"), QString("Фильм 3"));
    EXPECT_EQ(text("ORIGINAL_NAME"), "The Film 3");
    EXPECT_EQ(text("YEAR"), "2001");
    EXPECT_EQ(text("COUNTRY"), QString("США, Австралия"));
    EXPECT_EQ(text("DIRECTOR"), QString("Энди"));
    EXPECT_TRUE(text("DESCRIPTION").startsWith(QString("Человек & машина")));
    EXPECT_TRUE(w->FieldsChanged());
    // The catalogue still holds the old title until Apply.
    EXPECT_EQ(stored("NAME").toString(), "Old title");

    // The list's selection does not take the window away from changes not applied.
    number = "";
    // With an empty selection the window keeps its unsaved fields. number is then set back to the
    // bound record so that stored() reads the right row.
    w->FollowSelection();
    EXPECT_EQ(text("NAME"), QString("Фильм 3"));
    number = w->BoundRecord();

    const QVariant luBefore = stored("LU_DATE");
    QTest::mouseClick(w->findChild<QPushButton*>("ApplyBtn"), Qt::LeftButton);
    EXPECT_TRUE(prompter.messageTexts().filter("cannot").isEmpty());
    EXPECT_EQ(stored("NAME").toString(), QString("Фильм 3"));
    EXPECT_EQ(stored("YEAR").toInt(), 2001);
    EXPECT_EQ(stored("DIRECTOR").toString(), QString("Энди"));
    // Apply also updates LU_DATE.
    EXPECT_NE(stored("LU_DATE"), luBefore);
    // One Apply refreshes the list exactly once.
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(w->FieldsChanged());

    // "Restore" brings back what is stored.
    qobject_cast<QLineEdit*>(w->FieldWidget("NAME"))->setText("typed");
    // Restore reloads the committed values, discarding the typed text.
    QTest::mouseClick(w->findChild<QPushButton*>("RestoreBtn"), Qt::LeftButton);
    EXPECT_EQ(text("NAME"), QString("Фильм 3"));
}

TEST_F(RecordWindowGather, PanelStacksFoldAndKeepTheirPlaces) {
    w->RecordPages->setCurrentIndex(1);
    QCoreApplication::processEvents();
    // True when each panel starts 1 px below the previous one's bottom, i.e. the stack has no
    // overlaps or extra gaps.
    const auto tops = [this] {
        const QList<TCollapsePanel*>& p = w->EditPanels;
        for (int i = 1; i < p.size(); ++i)
            if (p[i]->y() != p[i - 1]->y() + p[i - 1]->height() + 1) return false;
        return true;
    };
    ASSERT_EQ(w->EditPanels.size(), 5);
    EXPECT_TRUE(tops());
    // Every panel opens with room for its fields.
    for (const TCollapsePanel* p : w->EditPanels + w->StoragePanels)
        EXPECT_GE(p->height(), TCollapsePanel::kFoldedHeight + 40)
            << p->Header()->text().toStdString();
    TCollapsePanel* movie = w->EditPanels[1];
    const int open = movie->height();
    // A click on the header folds the panel to kFoldedHeight, and the panels below move up to keep
    // the stack tight.
    QTest::mouseClick(movie->Header(), Qt::LeftButton);
    EXPECT_EQ(movie->height(), TCollapsePanel::kFoldedHeight);
    EXPECT_TRUE(tops());
    QTest::mouseClick(movie->Header(), Qt::LeftButton);
    EXPECT_EQ(movie->height(), open);
    EXPECT_TRUE(tops());

    // The actors' column starts at 60% of the movie panel's client width.
    QWidget* actors = w->FieldWidget("ACTORS")->parentWidget();
    // For example, a client width of 500 puts the actors' column at x = 300; lround rounds halves
    // away from zero.
    EXPECT_EQ(actors->x(), int(std::lround(movie->Client()->width() * 0.6)));
    auto* apply = w->findChild<QPushButton*>("ApplyBtn");
    auto* restore = w->findChild<QPushButton*>("RestoreBtn");
    // The buttons sit 6 px each side of the middle. right() + 1 is the exclusive right edge of
    // Apply, so both gaps are measured the same way.
    const int mid = apply->parentWidget()->width() / 2;
    EXPECT_EQ(apply->geometry().right() + 1, mid - 6);
    EXPECT_EQ(restore->x(), mid + 6);
}

TEST_F(RecordWindowGather, ClosingWhileTenWorkersFetch) {
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    // release hands the window to the subwindow, which deletes it on close because of
    // WA_DeleteOnClose; the unique_ptr no longer owns it.
    QMdiSubWindow* frame = area.addSubWindow(w.release());
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->showMaximized();
    auto* window = qobject_cast<TfrmRecord*>(frame->widget());
    // A large time limit keeps fetches from timing out while the test waits. NewWndMaximize starts
    // false so the check at the end can see the maximized window set it on closing.
    app->config.InetTimeLimit = 3600;
    app->config.NewWndMaximize = false;

    window->TitleBox->setEditText("hold");
    window->GatherBtnClick();
    ASSERT_TRUE(waitFor([window] { return !window->Gather().Busy(); }));
    window->Gather().Multithread = true;
    window->GrabAllClick();
    // MaxThreads is never set in this test, and grabbing all still starts ten workers.
    ASSERT_EQ(window->Gather().Workers().size(), 10);
    TInfInternalWebGather& g = window->Gather();
    // Waits until every result is loading, so all workers are mid-fetch when the window closes.
    ASSERT_TRUE(waitFor([&g] {
        for (int i = 0; i < g.ResultCount(); ++i)
            if (!g.Result(i).Loading) return false;
        return true;
    }));
    ASSERT_TRUE(waitFor([window] { return window->IndicatorImage() != 0; }));
    const qsizetype told = prompter.messages.size();
    // The QPointer becomes null once the subwindow is actually deleted.
    QPointer<QMdiSubWindow> guard(frame);
    frame->close();
    // The workers end before the window goes; none of them is heard.
    ASSERT_TRUE(waitFor([&g] { return !g.Busy(); }));
    ASSERT_TRUE(waitFor([&guard] {
        // Deferred deletions run only when DeferredDelete events are dispatched, so they are
        // flushed here explicitly on each poll.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return guard.isNull();
    }));
    QCoreApplication::processEvents();
    // Workers stopped by the close add no message.
    EXPECT_EQ(prompter.messages.size(), told);
    EXPECT_TRUE(app->config.NewWndMaximize);
}

}  // namespace
