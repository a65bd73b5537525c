// The main window's description and tag panels, and the tag menus of its list.
#include <QUuid>

#include "browser/MainWindowPanelsFixture.h"
#include "catalogue/CatalogueVolumes.h"
#include "support/FakeVolumes.h"
#include "support/LoopImage.h"

using namespace pellmora;
using pellmora::test::kClip;
using pellmora::test::Panels;

// This program runs without a GL display, so the fixture gives the player a null video output and
// marks the output ready in open().
const bool pellmora::test::kPanelsOnDisplay = false;

namespace {

TEST_F(Panels, DescriptionFollowsTheSelectionAndClearsOnUnselectAndVisibility) {
    open();
    auto* dock = child<QDockWidget>("DockableDiscPanel");
    ASSERT_EQ(titles(), QStringList({"clip", "gone", "plain"}));
    select({"clip"});
    const auto has = [this](const QString& text) {
        return !tree()->findItems(text, Qt::MatchContains | Qt::MatchRecursive).isEmpty();
    };
    EXPECT_TRUE(has("Category: Drama"));
    EXPECT_TRUE(has("Tags: <Sad>"));
    select({"plain"});
    EXPECT_TRUE(has("Category: Comedy"));
    select({});
    EXPECT_EQ(tree()->topLevelItemCount(), 0);

    select({"clip"});
    ASSERT_GT(tree()->topLevelItemCount(), 0);
    // Hiding the dock clears the tree. Selections made while it is hidden are ignored, and showing
    // it again brings nothing back until the next selection.
    dock->hide();
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    // Hidden: the selection is not followed.
    select({"plain"});
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    dock->show();
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    select({"clip"});
    EXPECT_TRUE(has("Category: Drama"));
}

// Whatever changes the selected record shows in the panels at once, read from the catalogue.
TEST_F(Panels, PanelsShowTheSelectedRecordAsStoredAfterEachChange) {
    // The moved copy is made before open(), so the later refresh finds a real file at the new
    // path.
    const QString moved = program.path("moved.avi");
    ASSERT_TRUE(QFile::copy(kClip, moved));
    open();
    previewDock()->show();
    select({"clip"});
    const QString clip = numberOf("clip");
    const auto has = [this](const QString& text) {
        return !tree()->findItems(text, Qt::MatchContains | Qt::MatchRecursive).isEmpty();
    };
    ASSERT_TRUE(has("Name: <clip>"));
    // With the preview dock shown and PreviewDelay at zero, the selected record's file is already
    // pending.
    ASSERT_EQ(player.PendingFile(), kClip);
    const auto set = [this, clip](const QString& assignments) {
        // set() writes to the catalogue behind the window's back, so only a re-read can make the
        // change show.
        conn().Execute("UPDATE MAIN_TABLE SET " + assignments + " WHERE N = " + clip);
    };
    // "Data editor..." as its OK leaves the record: changed and ready to post.
    editor.onEdit = [](TMainDataModule& m, const EditRecordsRequest&) {
        m.MainTable.Edit();
        m.MainTable.FieldByName("NAME").SetAsString("edited");
        m.MainTable.FieldByName("RATING").SetAsInteger(4);
        m.MainTable.FieldByName("CATEGORY").SetAsString("Nature");
        return true;
    };
    const auto attach = [this](const char* tag) {
        // The menu is filled through aboutToShow. '&' accelerator markers are stripped from the
        // texts before comparing.
        auto* menu = child<QMenu>("PopupAttachTagMenu");
        Q_EMIT menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (a->text().remove('&') == tag) a->trigger();
    };
    // The cases run in order on the same record and build on each other, for example the tag case
    // expects the earlier Sad plus the new Fun.
    const struct {
        const char* change;
        std::function<void()> run;
        QStringList shown;
    } cases[] = {
        {"edit",
         [&] { child<QAction>("PopupEditItem")->trigger(); },
         {"Name: <edited>", "Rating: (4)", "Category: Nature"}},
        {"rename",
         [&] {
             prompter.queryAnswers.push_back(QString("renamed"));
             child<QAction>("PopupRenameItem")->trigger();
         },
         {"Name: <renamed>"}},
        {"rating", [&] { child<QAction>("Rating2Item")->trigger(); }, {"Rating: (2)"}},
        {"tag", [&] { attach("Fun"); }, {"Tags: <Sad, Fun>"}},
        {"refresh",
         [&] {
             set("ORIGINAL_NAME = 'Original'");
             child<QAction>("RefreshItem")->trigger();
         },
         {"Title: <Original>"}},
    };
    for (const auto& c : cases) {
        c.run();
        // An ASSERT stops the loop at the first change that loses the selected record.
        ASSERT_EQ(w->DataBase().SelectedRecordNumber(), clip) << c.change;
        for (const QString& line : c.shown)
            EXPECT_TRUE(has(line)) << c.change << ": " << line.toStdString();
    }
    // The file moved elsewhere: the preview takes the stored path.
    set("HDD_FULLNAME = '" + moved + "'");
    child<QAction>("RefreshItem")->trigger();
    EXPECT_TRUE(has(moved));
    EXPECT_EQ(player.PendingFile(), moved);

    // Deleted: nothing is shown of it any more.
    prompter.answers.push_back(Answer::Yes);
    child<QAction>("PopupDeleteItem")->trigger();
    // RowOfNumber returns -1 once the record is no longer in the model.
    EXPECT_EQ(w->DataBase().Model()->RowOfNumber(clip.toLongLong()), -1);
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(player.PendingFile().isEmpty());
}

// A move onto another volume ends long after its command: once the job has the
// file whole at its new place, the selected record's description shows that place,
// without a full refresh of the list.
TEST_F(Panels, AMoveOntoAnotherVolumeShowsTheNewPlaceWhenItsJobEnds) {
    const QString dest = program.path("other volume");
    ASSERT_TRUE(QDir().mkpath(dest));
    // The destination is registered as an ext4 volume, so the move goes onto another volume and
    // runs as a job.
    app->volumes = test::fakeVolumes({{dest, "ext4"}});
    const QString film = program.path("gone.avi");
    ASSERT_TRUE(QFile::copy(kClip, film));
    // 'gone' is pointed at a real copy so the move has a file to carry.
    patch(path, {"UPDATE MAIN_TABLE SET HDD_FULLNAME = '" + film + "' WHERE NAME = 'gone'"});
    open();
    select({"gone"});
    const auto has = [this](const QString& text) {
        return !tree()->findItems(text, Qt::MatchContains | Qt::MatchRecursive).isEmpty();
    };
    ASSERT_TRUE(has(film));
    int resets = 0;
    // Any model reset is counted. The test requires none, so the description must update without a
    // full list refresh.
    QObject::connect(w->DataBase().Model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    prompter.fileDialogAnswers = {{dest}};
    QAction* move = child<QAction>("MoveFilesItem");
    ASSERT_TRUE(move->isEnabled());
    move->trigger();
    const QString moved = dest + "/gone.avi";
    // The catalogue is polled until the job has written the new path.
    ASSERT_TRUE(test::WaitFor([&] {
        return conn()
                   .ScalarValue("SELECT HDD_FULLNAME FROM MAIN_TABLE WHERE NAME = 'gone'")
                   .toString() == moved;
    }));
    EXPECT_TRUE(has(moved));
    EXPECT_FALSE(has(film));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(w->DataBase().SelectedRecordNumber(), numberOf("gone"));
}

// A real disk unplugged and plugged in at another place while the window shows
// one of its files: the description follows as the kernel reports each change.
TEST_F(Panels, TheDescriptionFollowsADiskUnpluggedAndPluggedInElsewhere) {
    // A loop-mounted ext4 image gets a fresh UUID and the label Archive-3. If mounting fails, the
    // test is skipped with the image's error.
    test::LoopImage disk(program.path(""), "ext4",
                         QUuid::createUuid().toString(QUuid::WithoutBraces), "Archive-3");
    if (!disk.MountAt(program.path("first"))) GTEST_SKIP() << disk.Error().toStdString();
    const QString film = program.path("first/films/gone.avi");
    ASSERT_TRUE(QDir().mkpath(program.path("first/films")));
    ASSERT_TRUE(QFile::copy(kClip, film));
    patch(path, {"UPDATE MAIN_TABLE SET HDD_FULLNAME = '" + film + "' WHERE NAME = 'gone'"});
    // Real volumes replace any fake ones, so the window follows what the kernel reports.
    app->volumes = TVolumes();
    open();
    const qint64 n = numberOf("gone").toLongLong();
    // An older catalogue: the record gets its volume after the window opens.
    ASSERT_TRUE(test::WaitFor(
        [&] { return cataloguevolumes::VolumeOfRecord(conn(), n).has_value(); }, 60000));
    select({"gone"});
    const auto has = [this](const QString& text) {
        return !tree()->findItems(text, Qt::MatchContains | Qt::MatchRecursive).isEmpty();
    };
    ASSERT_TRUE(has(film));
    ASSERT_FALSE(has("Offline:"));
    int resets = 0;
    QObject::connect(w->DataBase().Model(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    disk.Unmount();
    // After the unmount the description shows the volume label as offline and still shows the old
    // path.
    EXPECT_TRUE(test::WaitFor([&] { return has("Offline: Archive-3"); }, 60000));
    EXPECT_TRUE(has(film));

    // When the disk is mounted at a second place, the record's path is rewritten under "second",
    // both on screen and in the catalogue, still without a model reset.
    ASSERT_TRUE(disk.MountAt(program.path("second"))) << disk.Error().toStdString();
    const QString moved = program.path("second/films/gone.avi");
    EXPECT_TRUE(test::WaitFor([&] { return has(moved) && !has("Offline:"); }, 60000));
    EXPECT_EQ(conn().ScalarValue("SELECT HDD_FULLNAME FROM MAIN_TABLE WHERE N = ?", {n}).toString(),
              moved);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(w->DataBase().SelectedRecordNumber(), QString::number(n));
}

// Shown after the record was chosen, the Preview panel takes that record's file.
TEST_F(Panels, PreviewShownLaterLoadsTheCurrentRecord) {
    open();
    select({"clip"});
    // While the dock is hidden, a selection hands nothing to the player. Showing the dock loads
    // the current record, and hiding it empties the player again.
    ASSERT_TRUE(previewDock()->isHidden());
    EXPECT_TRUE(player.PendingFile().isEmpty());
    previewDock()->show();
    EXPECT_EQ(player.PendingFile(), kClip);
    ASSERT_TRUE(test::WaitFor([&] { return player.GraphState() != gsNoMedia; }));
    // Hidden and shown again: the file comes back.
    previewDock()->hide();
    ASSERT_EQ(player.GraphState(), gsNoMedia);
    previewDock()->show();
    ASSERT_TRUE(test::WaitFor([&] { return player.GraphState() != gsNoMedia; }));
}

TEST_F(Panels, TagPanelFiltersTheListAndReloadsOnFullRefresh) {
    // Style 1 shows as IconStyle. The tag list is read when first shown, giving the two seeded
    // tags.
    app->config.TagListStyle = 1;
    ASSERT_TRUE(app->config.Save());
    open();
    TTagPanel* panel = tags();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->View(), child<TTagListView>("TagListView"));
    // Read at first show; the stored style applies.
    ASSERT_EQ(panel->View()->Count(), 2);
    EXPECT_EQ(panel->View()->ViewStyle(), TTagListView::IconStyle);
    EXPECT_EQ(titles(), QStringList({"clip", "gone", "plain"}));

    TTagListModel* m = panel->View()->Model();
    // The model's tag order is not assumed, so Sad's row is found by name.
    const int sad = m->Tag(0).Name == "Sad" ? 0 : 1;
    // Ticking Sad records it in the browser's ticked tags and narrows the list to 'clip'.
    m->setData(m->index(sad, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(w->Browser().TickedTags, QStringList({"Sad"}));
    EXPECT_EQ(titles(), QStringList({"clip"}));

    ASSERT_TRUE(SaveTag(app->dm, "New", "", 0));
    // A full refresh reloads the tags, now three, clears the ticks and lists every record again.
    w->FullRefresh();
    EXPECT_EQ(panel->View()->Count(), 3);
    EXPECT_TRUE(w->Browser().TickedTags.isEmpty());
    EXPECT_EQ(titles(), QStringList({"clip", "gone", "plain"}));

    // The style the user left is kept.
    panel->SetViewStyle(0);
    // Destroying the window stores the style, and Load() reads the saved config back.
    w.reset();
    app->config.Load();
    EXPECT_EQ(app->config.TagListStyle, 0);
}

TEST_F(Panels, ListPopupTagMenusFollowTheSelection) {
    open();
    QMenu* popup = child<QMenu>("ListPopup");
    QMenu* tagsMenu = child<QMenu>("PopupTagsMenu");
    QMenu* attach = child<QMenu>("PopupAttachTagMenu");
    QMenu* remove = child<QMenu>("PopupRemoveTagMenu");
    const auto visible = [&] {
        return QList<bool>{tagsMenu->menuAction()->isVisible(), attach->menuAction()->isVisible(),
                           remove->menuAction()->isVisible()};
    };
    select({"plain"});
    // Emitting aboutToShow by hand updates the submenus' visibility. One selected row shows only
    // Tags, and two rows show only Attach and Remove.
    Q_EMIT popup->aboutToShow();
    EXPECT_EQ(visible(), QList<bool>({true, false, false}));
    select({"plain", "clip"});
    Q_EMIT popup->aboutToShow();
    EXPECT_EQ(visible(), QList<bool>({false, true, true}));

    // "Attach tag" puts the tag on every selected record.
    Q_EMIT attach->aboutToShow();
    QAction* fun = nullptr;
    for (QAction* a : attach->actions())
        if (a->text().remove('&') == "Fun") fun = a;
    ASSERT_NE(fun, nullptr);
    fun->trigger();
    EXPECT_TRUE(recordTags("plain").contains("Fun"));
    EXPECT_TRUE(recordTags("clip").contains("Fun"));

    // "Tags" for one row toggles the tag on it; the list is refreshed.
    select({"plain"});
    Q_EMIT popup->aboutToShow();
    Q_EMIT tagsMenu->aboutToShow();
    QAction* funOnOne = nullptr;
    for (QAction* a : tagsMenu->actions())
        if (a->text().remove('&') == "Fun") funOnOne = a;
    ASSERT_NE(funOnOne, nullptr);
    // 'plain' got Fun from the attach above, so its entry is checked and the trigger removes the
    // tag.
    EXPECT_TRUE(funOnOne->isChecked());
    funOnOne->trigger();
    EXPECT_FALSE(recordTags("plain").contains("Fun"));
    // 'clip' keeps Fun, and its tooltip shows this after the refresh.
    EXPECT_TRUE(w->DataBase()
                    .Model()
                    ->index(rowOf("clip"), 0)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains("Fun"));
}

TEST_F(Panels, TagDroppedOnARowIsAttachedToIt) {
    open();
    TTagListView* tagList = tags()->View();
    // The model's tag order is not assumed, so Fun's row is found by name.
    const int fun = tagList->Model()->Tag(0).Name == "Fun" ? 0 : 1;
    tagList->SelectRow(fun);
    QWidget* viewport = list()->viewport();
    ASSERT_TRUE(viewport->acceptDrops());

    // An enter event is sent before the drop, as a real drag would. The returned flag reports
    // whether the drop was accepted.
    const auto dropAt = [&](const QPoint& at, const QByteArray& type) {
        QMimeData mime;
        mime.setData(type, "Fun");
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        return drop.isAccepted();
    };
    const QPoint onPlain =
        list()->visualRect(w->DataBase().Model()->index(rowOf("plain"), 0)).center();
    EXPECT_TRUE(dropAt(onPlain, kTagMimeType));
    EXPECT_EQ(recordTags("plain"), QStringList({"Fun"}));

    // Below the last row, or not a tag: nothing changes.
    const QPoint below(5, viewport->height() - 2);
    ASSERT_FALSE(list()->indexAt(below).isValid());
    dropAt(below, kTagMimeType);
    // A drop of type text/plain carrying "Fun" onto 'gone' must be ignored.
    dropAt(list()->visualRect(w->DataBase().Model()->index(rowOf("gone"), 0)).center(),
           "text/plain");
    EXPECT_TRUE(recordTags("gone").isEmpty());
    EXPECT_EQ(recordTags("clip"), QStringList({"Sad"}));
}

}  // namespace
