#pragma once

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QString>

namespace pellmora::test {

// Builds a plain SQLite file at path from a SQL script file.
inline void buildFromSql(const QString& path, const QString& script) {
    QFile::remove(path);
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << script.toStdString();
    const QByteArray sql = f.readAll();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err);
    const QString message = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
}

// A catalogue of the current version as earlier builds stored it: MAIN_TABLE one
// wide table (the schema files as they are, before the template builder narrows them).
inline void buildWideCatalogue(const QString& path) {
    QByteArray sql;
    for (const char* name : {"catalogue.sql", "catalogue_rows.sql"}) {
        QFile f(QString(PELLMORA_TEST_DIR "/../resources/schema/") + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        sql += f.readAll() + "\n";
    }
    QFile::remove(path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);
}

inline QString fixture(int version) {
    return QString(PELLMORA_TEST_DIR "/catalogue/fixtures/catalogue_v%1.sql").arg(version);
}

}  // namespace pellmora::test
