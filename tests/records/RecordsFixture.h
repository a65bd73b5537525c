#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

#include "ingest/FileImport.h"
#include "records/RecordCommands.h"
#include "support/CatalogueFixture.h"
#include "support/FakeVolumes.h"
#include "support/ScriptedRecordHost.h"

namespace pellmora::test {

// An open catalogue, a folder for real files and the record commands over them.
struct RecordsFixture : CatalogueFixture {
    QTemporaryDir files;
    ScriptedRecordHost host;
    std::unique_ptr<TRecordCommands> commands;
    // Files in the temporary folder count as on a fixed disk.
    TVolumes volumes = fakeVolumes({});
    std::unique_ptr<TFileImporter> importer;

    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
        importer = std::make_unique<TFileImporter>(app->config, prompter, volumes);
        dm().FillRecordFromFile = [this](TMainDataModule& m, const QString& path) {
            return importer->ImportFileIntoRecord(m.MainTable, path);
        };
        commands = std::make_unique<TRecordCommands>(app->dm, prompter, sourceDialogs, volumes,
                                                     host, program.path());
    }

    // A record with the given columns; its number.
    QString add(const QString& name, const QVariantMap& columns = {}) {
        QStringList cols{"NAME"};
        QStringList marks{"?"};
        QVariantList values{name};
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            cols << it.key();
            marks << "?";
            values << it.value();
        }
        conn().Execute(
            "INSERT INTO MAIN_TABLE (" + cols.join(", ") + ") VALUES (" + marks.join(", ") + ")",
            values);
        return conn().ScalarValue("SELECT max(N) FROM MAIN_TABLE").toString();
    }
    // A record whose file is a real file in the files folder.
    QString addWithFile(const QString& name, const QString& fileName) {
        const QString path = files.filePath(fileName);
        writeFile(path, "video bytes");
        return add(name, {{"ISON_HDD", 1}, {"HDD_FULLNAME", path}});
    }
    QVariant col(const QString& number, const QString& column) {
        return conn().ScalarValue("SELECT " + column + " FROM MAIN_TABLE WHERE N = ?",
                                  {number.toLongLong()});
    }
    bool exists(const QString& number) {
        return conn()
                   .ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE N = ?",
                                {number.toLongLong()})
                   .toInt() == 1;
    }
    qint64 count() { return conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toLongLong(); }
    // Posting the record fails from now on (the view's rows live in MAIN_TABLE_ROWS).
    void refuseChanges(const QString& number) {
        conn().Execute("CREATE TRIGGER refuse_update_" + number +
                       " BEFORE UPDATE ON MAIN_TABLE_ROWS WHEN OLD.N = " + number +
                       " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        conn().Execute("CREATE TRIGGER refuse_delete_" + number +
                       " BEFORE DELETE ON MAIN_TABLE_ROWS WHEN OLD.N = " + number +
                       " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
};

}  // namespace pellmora::test
