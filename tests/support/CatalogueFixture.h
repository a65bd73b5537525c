#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <memory>

#include "shell/AppCore.h"
#include "support/Fixtures.h"
#include "support/ScriptedCatalogueDialogs.h"
#include "support/ScriptedPrompter.h"
#include "support/ScriptedRecordEditor.h"
#include "support/ScriptedSourceDialogs.h"

namespace pellmora::test {

// A program folder, scripted dialogs and the application's objects over them.
struct CatalogueFixture : ::testing::Test {
    ProgramDir program;
    ScriptedPrompter prompter;
    ScriptedRecordEditor editor;
    ScriptedCatalogueDialogs catalogueDialogs;
    ScriptedSourceDialogs sourceDialogs;
    std::unique_ptr<TAppContext> app;

    void SetUp() override { app = makeApp(); }

    // The application's objects as a new start of the program makes them.
    std::unique_ptr<TAppContext> makeApp() {
        return std::make_unique<TAppContext>(program.paths(), prompter, editor, catalogueDialogs);
    }

    TMainDataModule& dm() { return app->dm; }
    TDbConnection& conn() { return app->dm.MainADOConnection; }

    // A new catalogue copied from the template.
    QString newCatalogue(const QString& name = "Films.pmc") {
        const QString path = program.path(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(program.templateFile(), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // Runs statements on a catalogue through a connection of its own.
    static void patch(const QString& path, const QStringList& statements,
                      const QString& password = QString()) {
        TDbConnection c;
        c.SetConnectionString("Data Source=" + path);
        c.SetProperty(TDbConnection::kPassword, password);
        c.Open();
        for (const QString& s : statements) c.Execute(s);
        c.Close();
    }

    // Opens the catalogue at path as the configured one.
    bool openConfigured(const QString& path) {
        app->config.ConnStr = BuildJetConnectionString(path);
        return app->lifecycle.OpenCatalogue(0);
    }
};

}  // namespace pellmora::test
