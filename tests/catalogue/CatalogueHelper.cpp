// A second process for the catalogue tests: it uses a catalogue through the
// program's own engine while the test process does something else with it.
//
//   catalogue_helper lock <catalogue> <ms>       hold the write lock; ms < 0: until stdin ends
//   catalogue_helper hold <catalogue>            keep it open; add a row before and after stdin
//                                                ends
//   catalogue_helper write <catalogue>           add rows, 200 per commit, until killed
//   catalogue_helper password <catalogue>        set, change and clear the password in a loop
//   catalogue_helper backup <catalogue> <target> take snapshots in a loop
//   catalogue_helper import <catalogue> <source> import the source's records in a loop
//   catalogue_helper import-once <catalogue> <source>
//                                                import them once; print "imported <records>"
//   catalogue_helper server-backup <connection string> <target>
//                                                back the server's catalogue up in a loop
//   catalogue_helper playlist <file>             save a long playlist there in a loop
//   catalogue_helper convert <catalogue>         store its main table in narrow rows
//   catalogue_helper pack <catalogue>            pack its texts with a trained dictionary
//   catalogue_helper choose <program folder> <catalogue> <other catalogue>
//                                                choose them in turn in the selection dialog,
//                                                which saves the configuration each time
//   catalogue_helper upgrade <catalogue> <program folder>
//                                                open it as the program does; once the upgrade
//                                                has copied some records, wait for stdin to end
//   catalogue_helper whole <connection string> <program folder> <command>
//                                                open it as the program does and run one
//                                                command over every record: "recheck" (the
//                                                missing files made phantom; prints "row N"
//                                                every 100 rows), "clear-marks", "tag-all",
//                                                "set-category"
//
// Each prints "ready" once the catalogue is in use; the crash runs print a line per round.
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <optional>

#include "app/Prompter.h"
#include "browser/TagStore.h"
#include "catalogue/CatalogueImport.h"
#include "catalogue/CatalogueStorage.h"
#include "catalogue/DataUnit.h"
#include "catalogue/ServerBackup.h"
#include "maintenance/RecheckLogic.h"
#include "records/RecordCommands.h"
#include "shell/AppCore.h"
#include "support/FakeVolumes.h"
#include "support/ScriptedCatalogueDialogs.h"
#include "support/ScriptedPrompter.h"
#include "support/ScriptedRecordEditor.h"
#include "support/ScriptedRecordHost.h"
#include "support/ScriptedSourceDialogs.h"
#include "tools/PlayList.h"

using namespace pellmora;

namespace {

void say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void waitForEndOfInput() {
    char c;
    while (::read(0, &c, 1) > 0) {
    }
}

void open(TDbConnection& c, const QString& path, const QString& password = QString()) {
    c.SetConnectionString("Data Source=" + path);
    c.SetProperty(TDbConnection::kPassword, password);
    c.Open();
}

void addRow(TDbConnection& c, const QString& name) {
    c.Execute("INSERT INTO MAIN_TABLE (NAME, INFO) VALUES (?, ?)",
              {name, QString(2000, QChar('i'))});
}

// The password the catalogue has now, tried from what the loop may have left.
QString currentPassword(const QString& path) {
    for (const QString& p : {QString(), QString("first"), QString("second")}) {
        TDbConnection c;
        try {
            open(c, path, p);
            return p;
        } catch (const EDbError&) {
        }
    }
    return QString();
}

int run(const QStringList& args) {
    if (args.size() < 2) return 2;
    const QString cmd = args[0];
    const QString path = args[1];
    TDbConnection c;
    if (cmd == "lock") {
        open(c, path);
        c.Execute("BEGIN EXCLUSIVE");
        addRow(c, "locked");
        say("ready");
        const int ms = args.value(2).toInt();
        if (ms < 0)
            waitForEndOfInput();
        else
            QThread::msleep(static_cast<unsigned long>(ms));
        c.Execute("COMMIT");
        return 0;
    }
    if (cmd == "hold") {
        open(c, path);
        addRow(c, "before");
        say("ready");
        waitForEndOfInput();
        addRow(c, "after");
        return 0;
    }
    if (cmd == "write") {
        open(c, path);
        say("ready");
        for (int round = 0;; ++round) {
            c.BeginTransaction();
            for (int i = 0; i < 200; ++i) addRow(c, QString("w%1_%2").arg(round).arg(i));
            c.Commit();
            QThread::msleep(2);  // a program between two commits
        }
    }
    if (cmd == "password") {
        c.Mode = ShareMode::Exclusive;
        QString now = currentPassword(path);
        open(c, path, now);
        say("ready");
        for (;;) {
            const QString next = now.isEmpty() ? "first" : now == "first" ? "second" : QString();
            c.AlterDatabasePassword(next.isEmpty() ? std::nullopt : std::optional<QString>(next),
                                    now.isEmpty() ? std::nullopt : std::optional<QString>(now));
            now = next;
            say("round");
        }
    }
    if (cmd == "backup") {
        open(c, path);
        say("ready");
        for (;;) {
            c.SnapshotTo(args.value(2));
            say("round");
        }
    }
    if (cmd == "server-backup") {
        c.SetConnectionString(path);
        c.Open();
        say("ready");
        for (;;) {
            QString why;
            if (!BackupServerCatalogue(c, args.value(2), {}, &why)) {
                std::fprintf(stderr, "%s\n", qPrintable(why));
                return 3;
            }
            say("round");
        }
    }
    if (cmd == "playlist") {
        test::ScriptedPrompter prompter;
        const TVolumes volumes = test::fakeVolumes({});
        std::vector<TPlayListEntry> entries(100000);
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i] = {QString("Film %1").arg(i), "", QString("/films/%1.mkv").arg(i), PlIconHdd,
                          qint64(i) * 1000};
        say("ready");
        for (;;) {
            prompter.fileDialogAnswers.push_back({path});
            prompter.answers.push_back(Answer::Yes);
            if (!SavePlayList(prompter, entries, false, volumes)) return 3;
            say("round");
        }
    }
    if (cmd == "convert") {
        c.Mode = ShareMode::Exclusive;
        open(c, path);
        say("ready");
        ConvertStorage(c, nullptr);
        say("done");
        return 0;
    }
    if (cmd == "pack") {
        c.Mode = ShareMode::Exclusive;
        open(c, path);
        say("ready");
        PackStorage(c, nullptr);
        say("done");
        return 0;
    }
    if (cmd == "import-once") {
        test::ScriptedPrompter prompter;
        test::ScriptedRecordEditor editor;
        TMainDataModule dm(prompter, editor);
        open(dm.MainADOConnection, path);
        say("ready");
        TCatalogueImporter importer(dm, prompter);
        importer.SourcePath = args.value(2);
        if (!importer.Start()) return 3;
        std::printf("imported %d\n", importer.RecordsImported());
        return 0;
    }
    if (cmd == "upgrade") {
        test::ScriptedPrompter prompter;
        test::ScriptedRecordEditor editor;
        test::ScriptedCatalogueDialogs dialogs;
        TAppContext app(AppPaths::portable(args.value(2)), prompter, editor, dialogs);
        dialogs.onImport = [&](const CatalogueImportRequest& r) {
            TCatalogueImporter importer(app.dm, prompter);
            importer.SourcePath = r.sourcePath;
            bool waited = false;
            importer.OnProgress = [&](int done, int) {
                if (done == 0 || waited) return;
                waited = true;
                say("ready");
                waitForEndOfInput();
            };
            return importer.Start();
        };
        app.config.ConnStr = "Data Source=" + path;
        return app.lifecycle.OpenCatalogue(0) ? 0 : 3;
    }
    if (cmd == "whole") {
        test::ScriptedPrompter prompter;
        test::ScriptedRecordEditor editor;
        test::ScriptedCatalogueDialogs dialogs;
        TAppContext app(AppPaths::portable(args.value(2)), prompter, editor, dialogs);
        app.config.ConnStr = path;
        if (!app.lifecycle.OpenCatalogue(0)) return 3;
        const QString what = args.value(3);
        if (what == "recheck") {
            TRecheckLogic logic(app.dm, app.config);
            logic.RunMissingFilesCheck();
            logic.BrokenToPhantom();
            say("ready");
            // Slowed down, so that a kill finds it half way.
            logic.Apply([](qint64 done, qint64) {
                if (done > 0 && done % 100 == 0) std::printf("row %lld\n", done);
                std::fflush(stdout);
                QThread::usleep(1500);
                return true;
            });
        } else if (what == "clear-marks") {
            say("ready");
            if (!app.dm.ClearLastImported()) return 3;
        } else if (what == "set-category") {
            QStringList numbers;
            TDbCursor rows(app.dm.MainADOConnection, "SELECT N FROM MAIN_TABLE ORDER BY N");
            while (rows.Next()) numbers << rows.Text(0);
            test::ScriptedSourceDialogs sources;
            test::ScriptedRecordHost host;
            TRecordCommands commands(app.dm, prompter, sources, app.volumes, host, args.value(2));
            say("ready");
            commands.SetCategory(numbers, "killed");
        } else if (what == "tag-all") {
            QStringList numbers;
            TDbCursor rows(app.dm.MainADOConnection, "SELECT N FROM MAIN_TABLE ORDER BY N");
            while (rows.Next()) numbers << rows.Text(0);
            say("ready");
            AttachTagToRecords(app.dm, numbers, "killed");
        } else {
            return 2;
        }
        say("done");
        return 0;
    }
    if (cmd == "choose") {
        test::ScriptedPrompter prompter;
        test::ScriptedRecordEditor editor;
        test::ScriptedCatalogueDialogs dialogs;
        TAppContext app(AppPaths::portable(path), prompter, editor, dialogs);
        app.config.Load();
        int round = 0;
        dialogs.onSelect = [&](int) {
            app.config.ConnStr = BuildJetConnectionString(args.value(2 + round % 2));
            return true;
        };
        say("ready");
        for (;; ++round) {
            if (!app.lifecycle.OpenCatalogue(-1) || !prompter.messages.isEmpty()) return 3;
            say("round");
        }
    }
    if (cmd == "import") {
        test::ScriptedPrompter prompter;
        test::ScriptedRecordEditor editor;
        TMainDataModule dm(prompter, editor);
        open(dm.MainADOConnection, path);
        say("ready");
        for (;;) {
            TCatalogueImporter importer(dm, prompter);
            importer.SourcePath = args.value(2);
            if (!importer.Start()) return 3;
            say("round");
        }
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments().mid(1));
    } catch (const EDbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
