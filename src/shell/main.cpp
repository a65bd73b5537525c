#include <QApplication>
#include <QIcon>
#include <clocale>

#include "app/ui/SplashUnit.h"
#include "browser/PreviewPlayer.h"
#include "browser/ui/MainUnit.h"
#include "catalogue/ui/QtCatalogueDialogs.h"
#include "ingest/ui/QtSourceDialogs.h"
#include "platform/AppPaths.h"
#include "platform/FileUtils.h"
#include "records/ui/QtRecordEditor.h"
#include "records/ui/RecordActions.h"
#include "shell/AppCore.h"
#include "shell/QtPrompter.h"

using namespace pellmora;

int main(int argc, char** argv) {
    ensureUtf8CType();
    // The preview's GL video area may move between windows (full screen, desktop).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // mpv parses numbers in the C locale; Qt has just set the user's.
    setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(kAppTitle);
    QApplication::setApplicationVersion(VersionText());
    QApplication::setWindowIcon(QIcon(":/icons/pellmora.png"));
    QApplication::setDesktopFileName("pellmora");

    // The splash is painted at once, before the long steps of start-up.
    auto* splash = new TfrmSplash;
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    TAppEnvironment environment(AppPaths::forApplication());
    QtPrompter prompter(environment.config, environment.volumes, environment.paths.programDir(),
                        splash);
    QtRecordEditor recordEditor(prompter);
    QtCatalogueDialogs catalogueDialogs(prompter);
    QtSourceDialogs sourceDialogs(prompter);
    TAppContext ctx(environment, prompter, recordEditor, catalogueDialogs);
    TPreviewPlayer player;

    int rc = 0;
    {
        TfrmMain mainWindow({ctx.config, ctx.dm, ctx.lifecycle, ctx.session, ctx.prompter,
                             sourceDialogs, ctx.volumes, ctx.paths.programDir(), player});
        // The dialogs opened from here on are centred on the main window.
        prompter.setParentWindow(&mainWindow);
        catalogueDialogs.setParentWindow(&mainWindow);
        sourceDialogs.setParentWindow(&mainWindow);
        recordEditor.Parent = &mainWindow;
        recordEditor.CategoryList = [&mainWindow] { return mainWindow.Browser().AllCategories; };
        recordEditor.LastImportFolder = [&mainWindow] {
            return mainWindow.Records().Commands.LastImportFolder;
        };
        if (!mainWindow.NoCatalogue()) {
            mainWindow.show();
            rc = QApplication::exec();
        }
        prompter.releaseSplash();
    }  // the main window saves the configuration as it goes
    return rc;
}
