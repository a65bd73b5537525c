#include <QApplication>
#include <QIcon>
#include <clocale>
#include <cstdio>

#include "app/ui/SplashUnit.h"
#include "browser/PreviewPlayer.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/ui/QtCatalogueDialogs.h"
#include "ingest/ui/QtSourceDialogs.h"
#include "platform/AppPaths.h"
#include "platform/FileUtils.h"
#include "records/ui/QtRecordEditor.h"
#include "records/ui/RecordActions.h"
#include "shell/AppCore.h"
#include "shell/ProgramArguments.h"
#include "shell/QtPrompter.h"
#include "shell/ui/MainUnit.h"

using namespace pellmora;

namespace {

// --help and --version answer on standard output; true when one of them did.
bool answeredOnTerminal(const ProgramArguments& parsed) {
    if (parsed.action == ProgramArguments::Help)
        std::fputs(ProgramUsageText().toLocal8Bit().constData(), stdout);
    else if (parsed.action == ProgramArguments::Version)
        std::fputs(ProgramVersionText().toLocal8Bit().constData(), stdout);
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ensureUtf8CType();
    // Answered before the display is opened: they need none.
    QStringList raw;
    for (int i = 1; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    if (answeredOnTerminal(ParseProgramArguments(raw))) return 0;
    // The preview's GL video area may move between windows (full screen, desktop).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // mpv parses numbers in the C locale; Qt has just set the user's.
    setlocale(LC_NUMERIC, "C");
    // Qt has taken its own options (-platform, -style, ...) off the command line.
    const ProgramArguments arguments = ParseProgramArguments(QApplication::arguments().mid(1));
    if (arguments.action == ProgramArguments::Error) {
        std::fprintf(stderr, "pellmora: %s\nTry 'pellmora --help'.\n",
                     arguments.error.toLocal8Bit().constData());
        return 2;
    }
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
    // A catalogue named on the command line is opened for this run only.
    if (!arguments.catalogue.isEmpty())
        environment.config.UseCatalogueForThisRun(
            BuildJetConnectionString(fullPath(arguments.catalogue)));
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
                             sourceDialogs, ctx.volumes, ctx.paths.programDir(), player, nullptr,
                             &ctx.paths});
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
            if (ctx.config.GuideAtStartup) mainWindow.ShowGuide();
            rc = QApplication::exec();
        }
        prompter.releaseSplash();
    }  // the main window saves the configuration as it goes
    return rc;
}
