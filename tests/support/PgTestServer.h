#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace pellmora::test {

// A PostgreSQL server of the test program's own: a cluster made by initdb in a
// temporary folder, served on a free port of 127.0.0.1 with its own socket folder
// and trust authentication. Never the system's cluster. Started on first use, run
// as an unprivileged user when the tests run as root (initdb refuses root), and
// stopped and removed when the program ends; it also goes when the program dies.
class PgTestServer {
public:
    // The program's server, started on the first call; null (with why) when no server
    // can be started here.
    static PgTestServer* Instance(QString* why = nullptr);
    // Before the first Instance: the server keeps its default durability (fsync and
    // full-page writes on, as a user's server has). Benchmarks want that; tests run
    // with both off, since they never survive a crash of the machine and would
    // otherwise spend most of their time waiting on the disk.
    static void KeepDefaultDurability();

    ~PgTestServer();
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    int Port() const { return port_; }
    // A port of 127.0.0.1 that nobody listens on just now.
    static int FreePort();
    // A new, empty database; its name.
    QString CreateDatabase();
    // Runs one statement as the server's superuser in database db; false with why.
    bool Admin(const QString& db, const QString& sql, QString* why = nullptr);
    // The folder of the server's programs (pg_dump, pg_restore, ...) and the superuser
    // they connect as, over 127.0.0.1 and Port().
    static QString BinDir();
    static QString Superuser();
    // A connection string of the catalogue engine for database db.
    QString ConnectionString(const QString& db) const;
    // A user who must give kPassword (scram-sha-256); the superuser is trusted.
    static constexpr const char* kPasswordUser = "anna";
    static constexpr const char* kPassword = "pw-of-anna";

    // Stops the server as a restart would (its clients are cut off); the data stays.
    void Halt();
    // Starts it again on the same port after Halt; false with why.
    bool Resume(QString* why);

private:
    PgTestServer() = default;
    bool start(QString* why);
    // Runs postgres on the cluster and waits for it to answer.
    bool launch(QString* why);
    void stop();

    std::unique_ptr<QTemporaryDir> dir_;
    qint64 pid_ = 0;
    int port_ = 0;
    int databases_ = 0;
    bool durable_ = false;
};

}  // namespace pellmora::test
