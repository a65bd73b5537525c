// The preferences command of the main window: the window takes the settings at once.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QTreeView>

#include "app/IniFile.h"
#include "browser/ui/DataBasePanel.h"
#include "catalogue/ui/PrefUnit.h"
#include "shell/ui/MainUnit.h"
#include "support/CatalogueFixture.h"
#include "support/NullPlayer.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// Each window in this file is given this player as the last argument of its construction list.
struct PreferencesCommand : CatalogueFixture {
    TPreviewPlayer player{test::NullPlayerOptions()};
};

TEST_F(PreferencesCommand, ConfirmedSettingsApplyAtOnceAndAreSaved) {
    app->config.ConnStr = BuildJetConnectionString(newCatalogue());
    // Both settings start opposite to what the dialog sets, so each change shows up in the cursor
    // or the saved file.
    app->config.HandCursorInList = false;
    app->config.AutoCalcAdaptiveCrc = true;
    ASSERT_TRUE(app->config.Save());
    TfrmMain w({app->config, app->dm, app->lifecycle, app->session, app->prompter, sourceDialogs,
                app->volumes, app->paths.programDir(), player});
    w.show();
    QAction* item = w.findChild<QAction*>("PreferencesItem");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+P"));
    const auto viewport = [&w] { return w.DataBase().ListView()->viewport(); };
    EXPECT_EQ(viewport()->cursor().shape(), Qt::ArrowCursor);

    // Whether the dialog is confirmed, the list's expected cursor afterwards, and whether
    // AutoCalcAdaptiveCrc is still saved as 1.
    struct Step {
        bool confirm;
        Qt::CursorShape cursor;
        bool crcSaved;
    };
    for (const Step& step :
         {Step{false, Qt::ArrowCursor, true}, Step{true, Qt::PointingHandCursor, false}}) {
        // Queued before the trigger because the dialog runs modally inside trigger(); the timer
        // fires in its event loop and answers it.
        QTimer::singleShot(0, qApp, [&step] {
            auto* d = qobject_cast<TfrmPreferences*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            d->HandCursorCheck->setChecked(true);
            d->AutoCrcCheck->setChecked(false);
            // Cancel first leaves the arrow cursor and the saved 1; OK then applies the hand
            // cursor at once and saves 0.
            step.confirm ? d->OkClick() : d->CancelClick();
        });
        item->trigger();
        EXPECT_EQ(viewport()->cursor().shape(), step.cursor);
        // Read from the file rather than from config, so it shows the setting was saved, not only
        // held.
        EXPECT_EQ(IniFile(app->config.FileName()).value("Import", "AutoCalcAdaptiveCrc"),
                  step.crcSaved ? "1" : "0");
    }
}

}  // namespace
