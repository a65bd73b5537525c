/*
 * Implements the test server. Instance makes one server on its first call, and start then runs
 * initdb, puts a password rule in front of pg_hba.conf, takes a free port and calls launch. launch
 * spawns postgres and polls it until it answers. Halt and Resume stop and restart the same cluster
 * on the same port, while stop also removes the folder. The durability choice is copied in once,
 * so it must be set before the first Instance.
 */
#include "support/PgTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QThread>
#include <QVersionNumber>
#include <vector>

// posix_spawnp passes this on, so postgres gets the test's environment.
extern char** environ;

namespace pellmora::test {

namespace {

const char kSuperuser[] = "pellmora";

// The newest installed server's programs.
QString serverBin() {
    // Takes the highest version folder that has bin/initdb, compared as version numbers, so 16
    // beats 9.6; empty when none qualifies.
    QString best;
    QVersionNumber bestVersion;
    const QDir root("/usr/lib/postgresql");
    for (const QString& v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber n = QVersionNumber::fromString(v);
        if (QFile::exists(root.filePath(v + "/bin/initdb")) && n > bestVersion) {
            bestVersion = n;
            best = root.filePath(v + "/bin");
        }
    }
    return best;
}

// As root the server runs as nobody: initdb and postgres refuse root.
QStringList asServerUser() {
    // Without root, a bare setpriv just runs the program, so the command keeps the same shape
    // either way.
    if (::geteuid() != 0) return {"setpriv"};
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

// A function-local static, destroyed at exit, which runs the destructor and so stop.
std::unique_ptr<PgTestServer>& slot() {
    static std::unique_ptr<PgTestServer> server;
    return server;
}

bool& durableWanted() {
    static bool durable = false;
    return durable;
}

}  // namespace

PgTestServer* PgTestServer::Instance(QString* why) {
    // One attempt only: after a failure, later calls get null and the same failure text.
    static bool tried = false;
    static QString failure;
    if (!tried) {
        tried = true;
        std::unique_ptr<PgTestServer> s(new PgTestServer());
        s->durable_ = durableWanted();
        if (s->start(&failure)) slot() = std::move(s);
    }
    if (why) *why = failure;
    return slot().get();
}

QString PgTestServer::BinDir() { return serverBin(); }

QString PgTestServer::Superuser() { return kSuperuser; }

void PgTestServer::KeepDefaultDurability() { durableWanted() = true; }

PgTestServer::~PgTestServer() { stop(); }

// Binding port 0 lets the kernel choose an unused port, which getsockname reads back; 0 when
// either call fails.
int PgTestServer::FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

bool PgTestServer::start(QString* why) {
    const QString bin = serverBin();
    if (bin.isEmpty()) {
        *why = "no PostgreSQL server programs under /usr/lib/postgresql";
        return false;
    }
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/pellmora-pg-XXXXXX");
    if (!dir_->isValid()) {
        *why = "cannot make a temporary folder";
        return false;
    }
    QDir(dir_->path()).mkdir("sock");
    if (::geteuid() == 0) {
        // The server's user must own its folders.
        for (const QString& p : {dir_->path(), dir_->filePath("sock")})
            if (::chown(QFile::encodeName(p).constData(), 65534, 65534) != 0) {
                *why = "cannot hand the temporary folder to the server's user";
                return false;
            }
    }
    QProcess init;
    init.setWorkingDirectory(dir_->path());
    const QStringList prefix = asServerUser();
    // The superuser name is fixed so that Admin and ConnectionString can connect as it.
    init.start(
        prefix.first(),
        prefix.mid(1) + QStringList{bin + "/initdb", "-D", dir_->filePath("data"), "-A", "trust",
                                    "-U", kSuperuser, "-E", "UTF8", "--locale=C", "--no-sync"});
    if (!init.waitForFinished(120000) || init.exitCode() != 0) {
        *why = "initdb failed: " + QString::fromLocal8Bit(init.readAllStandardError());
        return false;
    }
    {
        // One user that must give a password; everyone else is trusted.
        QFile hba(dir_->filePath("data/pg_hba.conf"));
        if (!hba.open(QIODevice::ReadOnly)) {
            *why = "cannot read pg_hba.conf";
            return false;
        }
        const QByteArray rest = hba.readAll();
        hba.close();
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *why = "cannot write pg_hba.conf";
            return false;
        }
        // pg_hba.conf is matched top to bottom, so this line must come before initdb's trust rules
        // to take effect for the password user.
        hba.write(QByteArray("host all ") + kPasswordUser + " 127.0.0.1/32 scram-sha-256\n" + rest);
    }
    port_ = FreePort();
    if (!launch(why)) return false;
    if (Admin(
            "postgres",
            QString("CREATE ROLE %1 LOGIN SUPERUSER PASSWORD '%2'").arg(kPasswordUser, kPassword)))
        return true;
    *why = "cannot make the password user";
    stop();
    return false;
}

void PgTestServer::Halt() {
    // A no-op when nothing is running; reaping the process and clearing pid_ is what lets Resume
    // launch again.
    if (pid_ <= 0) return;
    ::kill(static_cast<pid_t>(pid_), SIGINT);  // fast shutdown: clients are cut off
    int status = 0;
    ::waitpid(static_cast<pid_t>(pid_), &status, 0);
    pid_ = 0;
}

// Already running counts as success; launch reuses port_ and dir_, so the data stays.
bool PgTestServer::Resume(QString* why) { return pid_ > 0 || launch(why); }

bool PgTestServer::launch(QString* why) {
    const QString bin = serverBin();
    QStringList args = asServerUser();
    // With --pdeathsig, setpriv has postgres get SIGINT when the test process dies.
    args << "--pdeathsig"
         << "INT" << bin + "/postgres"
         << "-D" << dir_->filePath("data") << "-p" << QString::number(port_) << "-k"
         << dir_->filePath("sock") << "-c"
         << "listen_addresses=127.0.0.1"
         << "-c"
         << "max_connections=60";
    if (!durable_)
        args << "-c"
             << "fsync=off"
             << "-c"
             << "full_page_writes=off";
    // raw keeps the encoded bytes alive while argv points into them; argv ends with nullptr as
    // posix_spawnp needs.
    std::vector<QByteArray> raw;
    for (const QString& a : args) raw.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : raw) argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray log = QFile::encodeName(dir_->filePath("server.log"));
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // stdout goes to server.log and stderr is duplicated onto it, so a failed start can quote the
    // log.
    posix_spawn_file_actions_addopen(&files, 1, log.constData(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        *why = "cannot start postgres";
        return false;
    }
    pid_ = pid;
    const QByteArray ping = QString(
                                "host=127.0.0.1 port=%1 dbname=postgres user=%2 "
                                "connect_timeout=2")
                                .arg(port_)
                                .arg(kSuperuser)
                                .toUtf8();
    // Start-up is seconds at most; the bound only keeps a broken server from hanging us.
    for (int i = 0; i < 600; ++i) {
        // Once the child has exited, waitpid with WNOHANG reaps it and the log becomes the reason;
        // 600 rounds of 100 ms sleeps bound the wait to about a minute plus ping time.
        if (PQping(ping.constData()) == PQPING_OK) return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid_ = 0;
            QFile f(dir_->filePath("server.log"));
            f.open(QIODevice::ReadOnly);
            *why = "postgres ended at start: " + QString::fromLocal8Bit(f.readAll());
            return false;
        }
        QThread::msleep(100);
    }
    *why = "postgres did not answer";
    stop();
    return false;
}

void PgTestServer::stop() {
    Halt();
    dir_.reset();
}

bool PgTestServer::Admin(const QString& db, const QString& sql, QString* why) {
    // A new connection for each call, with no password, relying on the superuser's trust rule.
    const QByteArray info =
        QString("host=127.0.0.1 port=%1 dbname=%2 user=%3").arg(port_).arg(db, kSuperuser).toUtf8();
    PGconn* c = PQconnectdb(info.constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok && why) *why = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
    } else if (why) {
        *why = QString::fromUtf8(PQerrorMessage(c));
    }
    PQfinish(c);
    return ok;
}

QString PgTestServer::CreateDatabase() {
    // Names come from a per-server counter: catalogue_1, catalogue_2 and so on. A failed CREATE
    // only warns and still returns the name.
    const QString name = QString("catalogue_%1").arg(++databases_);
    QString why;
    if (!Admin("postgres", "CREATE DATABASE " + name, &why))
        qWarning("cannot create a test database: %s", qPrintable(why));
    return name;
}

QString PgTestServer::ConnectionString(const QString& db) const {
    // The catalogue engine's own key=value form, not libpq's, with no password since the superuser
    // is trusted.
    return QString("Provider=PostgreSQL;Host=127.0.0.1;Port=%1;Database=%2;User ID=%3")
        .arg(port_)
        .arg(db, kSuperuser);
}

}  // namespace pellmora::test
