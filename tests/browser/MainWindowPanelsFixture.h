// The main window with its panels over a small catalogue with one real clip.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QDeadlineTimer>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <functional>

#include "browser/MainListModel.h"
#include "browser/PreviewPlayer.h"
#include "browser/TagStore.h"
#include "browser/ui/DataBasePanel.h"
#include "browser/ui/DescriptionTree.h"
#include "browser/ui/PreviewView.h"
#include "browser/ui/TagListView.h"
#include "browser/ui/TagPanel.h"
#include "shell/ui/MainUnit.h"
#include "support/CatalogueFixture.h"
#include "support/ScriptedTagEditor.h"
#include "support/WaitFor.h"

namespace pellmora::test {

// PELLMORA_TEST_DIR is a string literal joined at compile time, giving the path of a clip that has
// both audio and video.
inline const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";

// Without a display the video goes nowhere; on one it is drawn through GL.
inline TMpvOptions panelPlayerOptions(bool gl) {
    // The player's defaults are the starting point. Without a display, vo is switched to null;
    // audio always goes to a null output so no sound device is needed; and with GL, hardware
    // decoding is turned off.
    TMpvOptions o = TPreviewPlayer::DefaultOptions();
    // The loop binds by reference, so the vo value is changed in place inside o.
    for (auto& [name, value] : o)
        if (name == "vo" && !gl) value = "null";
    o.append(qMakePair(QByteArray("ao"), QByteArray("null")));
    if (gl) o.append(qMakePair(QByteArray("hwdec"), QByteArray("no")));
    return o;
}

// Set by the test program: true where a display draws GL.
extern const bool kPanelsOnDisplay;

// Seeds three records: 'clip' is Drama, tagged Sad and on disk at kClip; 'plain' is Comedy and not
// on disk; 'gone' is flagged on disk but points at a file that does not exist. The tags Sad and
// Fun exist in the tag table.
struct Panels : CatalogueFixture {
    TPreviewPlayer player{panelPlayerOptions(kPanelsOnDisplay)};
    test::ScriptedTagEditor tagEditor;
    std::unique_ptr<TfrmMain> w;
    QString path;

    void SetUp() override {
        CatalogueFixture::SetUp();
        path = newCatalogue();
        patch(path,
              {"INSERT INTO MAIN_TABLE (NAME, CATEGORY, TAGS, ISON_HDD, HDD_FULLNAME) VALUES "
               "('clip', 'Drama', 'Sad' || char(13) || char(10), 1, '" +
                   kClip +
                   "'), ('plain', 'Comedy', '', 0, ''), ('gone', '', '', 1, '/nowhere/gone.avi')",
               "INSERT INTO TAGS_TABLE (TAG_NAME, TAG_DESCRIPTION, IMAGE_INDEX) VALUES "
               "('Sad', '', 0), ('Fun', '', 0)"});
        app->config.ConnStr = BuildJetConnectionString(path);
        // With no delay and no autoplay, a selection hands the file to the player at once without
        // starting playback, so PendingFile() can be checked right after select().
        app->config.PreviewDelay = 0;
        app->config.PreviewAutoPlay = false;
        ASSERT_TRUE(app->config.Save());
    }
    // This runs outside SetUp, so a test can change the config or the files first. All categories
    // are selected before the refresh so all three records are listed.
    void open() {
        w = std::make_unique<TfrmMain>(TMainServices{
            app->config, app->dm, app->lifecycle, app->session, app->prompter, sourceDialogs,
            app->volumes, app->paths.programDir(), player, &tagEditor});
        ASSERT_FALSE(w->NoCatalogue());
        w->show();
        w->Browser().SelectAllCategories();
        w->DataBase().RefreshList();
        // No GL under the offscreen platform: the video area is never shown
        // and the null output loads at once.
        if (!kPanelsOnDisplay) player.SetOutputReady(true);
    }
    template <class T>
    T* child(const char* name) {
        T* found = w->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QTreeView* list() { return child<QTreeView>("MainListView"); }
    QDockWidget* previewDock() { return child<QDockWidget>("DockableViewPanel"); }
    TDescriptionTree* tree() { return child<TDescriptionTree>("DiscTreeView"); }
    // The tag panel is looked up by type alone, with no object name.
    TTagPanel* tags() { return w->findChild<TTagPanel*>(); }
    // A missing caption gives -1, and index(-1, 0) is an invalid index.
    int rowOf(const QString& caption) {
        for (int i = 0; i < w->DataBase().Model()->rowCount(); ++i)
            if (w->DataBase().Model()->Row(i).Caption == caption) return i;
        return -1;
    }
    QString numberOf(const QString& caption) {
        return w->DataBase()
            .Model()
            ->index(rowOf(caption), 0)
            .data(TMainListModel::NumberRole)
            .toString();
    }
    // The first caption becomes the current row with NoUpdate, so the current index moves without
    // altering the selection built above. An empty list leaves nothing selected.
    void select(const QStringList& captions) {
        list()->clearSelection();
        for (const QString& c : captions)
            list()->selectionModel()->select(
                w->DataBase().Model()->index(rowOf(c), 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!captions.isEmpty())
            list()->selectionModel()->setCurrentIndex(
                w->DataBase().Model()->index(rowOf(captions[0]), 0), QItemSelectionModel::NoUpdate);
    }
    // Sorting makes comparisons independent of the list's sort column.
    QStringList titles() {
        QStringList out;
        for (int i = 0; i < w->DataBase().Model()->rowCount(); ++i)
            out << w->DataBase().Model()->Row(i).Caption;
        out.sort();
        return out;
    }
    // Tags are read from the catalogue by record number rather than from the model, so what was
    // actually stored is checked.
    QStringList recordTags(const QString& caption) {
        QStringList lines;
        ReadRecordTags(app->dm, numberOf(caption), lines);
        return lines;
    }
};

}  // namespace pellmora::test
