#pragma once

#include <gtest/gtest.h>

#include <string>

#include "catalogue/CatalogueLifecycle.h"
#include "support/CatalogueFixture.h"
#include "support/PgTestServer.h"

namespace pellmora::test {

enum class Engine { File, Server };

// A catalogue fixture whose catalogue is a file or a database of the test
// program's own PostgreSQL server, by the test's parameter. Without a server the
// server's cases skip themselves.
struct EngineFixture : CatalogueFixture, ::testing::WithParamInterface<Engine> {
    QString connStr;  // the catalogue under test

    void SetUp() override {
        CatalogueFixture::SetUp();
        connStr = newCatalogueOf(GetParam());
    }

    bool server() const { return GetParam() == Engine::Server; }

    // A new, empty catalogue of the engine; empty (and the test skipped) without a server.
    QString newCatalogueOf(Engine engine, const QString& name = "Films.pmc") {
        if (engine == Engine::File) return BuildJetConnectionString(newCatalogue(name));
        QString why;
        PgTestServer* pg = PgTestServer::Instance(&why);
        if (!pg) {
            missingServer(why);
            return QString();
        }
        return pg->ConnectionString(pg->CreateDatabase());
    }

    bool openCatalogue() {
        app->config.ConnStr = connStr;
        return app->lifecycle.OpenCatalogue(0);
    }

    // A second connection of its own to the catalogue under test.
    using CatalogueFixture::patch;
    void patch(const QStringList& statements) {
        TDbConnection c;
        c.SetConnectionString(connStr);
        c.Open();
        for (const QString& s : statements) c.Execute(s);
    }

private:
    // A missing server is a skip here and a failure where CI promises one.
    static void missingServer(const QString& why) {
        if (qEnvironmentVariableIsSet("PELLMORA_REQUIRE_PG"))
            ADD_FAILURE() << "no PostgreSQL server: " << why.toStdString();
    }
};

inline std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::File ? "File" : "Server";
}

// Skips a server case in SetUp of a derived fixture when no server could be started.
#define PELLMORA_SKIP_WITHOUT_ENGINE()                                      \
    do {                                                                    \
        if (connStr.isEmpty()) GTEST_SKIP() << "no PostgreSQL server here"; \
    } while (0)

}  // namespace pellmora::test
