#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>

#include "fileops/FileOpsList.h"
#include "fileops/FileOpsSupport.h"
#include "fileops/FtpAddress.h"
#include "net/FtpCopyFileThread.h"
#include "net/FtpJobs.h"
#include "net/FtpSupport.h"
#include "platform/FileUtils.h"
#include "support/ScriptedOverwriteAsker.h"
#include "support/ScriptedPrompter.h"

using namespace pellmora;
using namespace pellmora::test;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// Answers the hidden password prompt from a queue; cancel when it is empty.
struct ScriptedPasswords : TFtpPasswordAsker {
    QStringList captions;
    QStringList answers;
    bool AskFtpPassword(const QString& caption, const QString& prompt, QString& value) override {
        captions << caption + "|" + prompt + "|" + value;
        if (answers.isEmpty()) return false;
        value = answers.takeFirst();
        return true;
    }
};

struct FtpTransferTest : ::testing::Test {
    FtpServer server;
    QTemporaryDir local;
    ScriptedPrompter prompter;
    ScriptedOverwriteAsker asker;
    ScriptedPasswords passwords;
    QList<int> reports;

    std::unique_ptr<TFTPCopyFileThread> worker(bool upload, const QString& dst,
                                               const QString& src) {
        auto w = std::make_unique<TFTPCopyFileThread>(upload, dst, src, 1);
        w->prompter = &prompter;
        w->overwriteAsker = &asker;
        w->passwordAsker = &passwords;
        w->OnProgress = [this](TFTPCopyFileThread& t) { reports << t.Percent; };
        return w;
    }
    static void runNow(TFTPCopyFileThread& w) {
        w.Resume();
        w.Run();
    }
    QString path(const QString& name) const { return local.filePath(name); }
};

TEST(FtpAddressTest, SplitsAddressesAndMasksPasswords) {
    struct Case {
        QString address, user, password, host;
        int port;
        QString path, document, masked;
    };
    const Case cases[] = {
        {"ftp://host/pub/film.avi", "", "", "host", 21, "/pub/", "film.avi",
         "ftp://host/pub/film.avi"},
        {"ftp://ann@host:2121/a.avi", "ann", "", "host", 2121, "/", "a.avi",
         "ftp://ann@host:2121/a.avi"},
        {"ftp://ann:p%40ss@w@host:x/d/e/", "ann", "p@ss@w", "host", 21, "/d/e/", "",
         "ftp://ann:***@host:x/d/e/"},
        {"FTP://bob:secret@10.0.0.1:21/My%20Film.avi", "bob", "secret", "10.0.0.1", 21, "/",
         "My Film.avi", "FTP://bob:***@10.0.0.1:21/My%20Film.avi"},
        {"host", "", "", "host", 21, "/", "", "host"},
        // A user name with "@", passwords with blanks, ":" and no scheme at all.
        {"ftp://bob@example.org:Pw4uX@host/f", "bob@example.org", "Pw4uX", "host", 21, "/", "f",
         "ftp://bob@example.org:***@host/f"},
        {"ftp://u:pa ss@host/f", "u", "pa ss", "host", 21, "/", "f", "ftp://u:***@host/f"},
        {"ftp://u:pa\tss@host/f", "u", "pa\tss", "host", 21, "/", "f", "ftp://u:***@host/f"},
        {"ftp://u: Pw4uX @host/f", "u", " Pw4uX ", "host", 21, "/", "f", "ftp://u:***@host/f"},
        {"ftp://u:p:w@host/f", "u", "p:w", "host", 21, "/", "f", "ftp://u:***@host/f"},
        {"u:Pw4uX@host:2121/d/f.avi", "u", "Pw4uX", "host", 2121, "/d/", "f.avi",
         "u:***@host:2121/d/f.avi"},
        {"bob@example.org:Pw4uX@host", "bob@example.org", "Pw4uX", "host", 21, "/", "",
         "bob@example.org:***@host"},
        {"ftp://u:%50w%20x@[::1]:21/", "u", "Pw x", "::1", 21, "/", "", "ftp://u:***@[::1]:21/"},
        // No "//": no host, as the usual URL syntax reads it.
        {"FTP:/films/a.avi", "", "", "", 21, "/films/", "a.avi", "FTP:/films/a.avi"},
    };
    for (const Case& c : cases) {
        const TFtpAddress a = SplitFtpAddress(c.address);
        const std::string at = c.address.toStdString();
        EXPECT_EQ(a.user, c.user) << at;
        EXPECT_EQ(a.password, c.password) << at;
        EXPECT_EQ(a.host, c.host) << at;
        EXPECT_EQ(a.PortNumber(), c.port) << at;
        EXPECT_EQ(a.path, c.path) << at;
        EXPECT_EQ(a.document, c.document) << at;
        EXPECT_EQ(MaskFtpAddress(c.address), c.masked) << at;
        if (!c.password.isEmpty()) {
            EXPECT_FALSE(MaskFtpAddress(c.address).contains(c.password)) << at;
        }
    }
    EXPECT_EQ(SplitFtpAddress("ftp://h/My Film.avi").Url(), "ftp://h:21/My%20Film.avi");
}

TEST_F(FtpTransferTest, DownloadsAndUploadsReplacingTheRemoteFile) {
    makeFile(server.file("film.avi"), 3 * MiB + 17, 'd');
    auto down = worker(false, path("film.avi"), server.url("film.avi"));
    runNow(*down);
    EXPECT_TRUE(down->Done);
    EXPECT_FALSE(down->Aborted);
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(readAll(path("film.avi")), readAll(server.file("film.avi")));
    EXPECT_EQ(reports.last(), 100);
    // The first step with bytes measures a speed at once.
    EXPECT_GT(down->Speed, 0);
    EXPECT_TRUE(down->EndTime.date().year() > 2000);

    // The upload replaces what the server has, without a question.
    makeFile(path("up.avi"), 2 * MiB + 5, 'u');
    makeFile(server.file("up.avi"), 100, 'x');
    reports.clear();
    auto up = worker(true, server.url("up.avi"), path("up.avi"));
    runNow(*up);
    EXPECT_TRUE(up->Done);
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_TRUE(asker.questions.isEmpty());
    EXPECT_EQ(readAll(server.file("up.avi")), readAll(path("up.avi")));
    EXPECT_EQ(up->TotalSize, 2 * MiB + 5);
    EXPECT_EQ(reports.last(), 100);
}

TEST_F(FtpTransferTest, ResumesFromTheLocalPart) {
    makeFile(server.file("big.avi"), 10 * MiB, 'r');
    const QByteArray whole = readAll(server.file("big.avi"));
    {
        QFile part(path("big.avi"));
        part.open(QIODevice::WriteOnly);
        part.write(whole.left(4 * MiB));
    }
    asker.answers = {2};
    auto w = worker(false, path("big.avi"), server.url("big.avi"));
    runNow(*w);
    ASSERT_EQ(asker.questions.size(), 1);
    EXPECT_TRUE(asker.questions[0].canContinue);
    EXPECT_FALSE(asker.questions[0].link);
    EXPECT_EQ(asker.questions[0].icon, 2);
    EXPECT_EQ(asker.questions[0].existing, path("big.avi"));
    EXPECT_EQ(asker.questions[0].newFile, "/big.avi");
    EXPECT_TRUE(w->Done);
    EXPECT_EQ(w->ResumeOffset, 4 * MiB);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_GE(reports.first(), 40);
    EXPECT_EQ(readAll(path("big.avi")), whole);
}

TEST_F(FtpTransferTest, OverwriteAndFreeSpaceRules) {
    makeFile(server.file("f.avi"), 6 * MiB, 'o');
    struct Case {
        qint64 localSize;
        int answer;   // of the overwrite question; -1: no local file
        qint64 free;  // what the disk tells
        bool canContinue;
        bool done, aborted;
        QString message;  // first line of the message, empty for none
    };
    const Case cases[] = {
        {-1, -1, 5 * MiB, false, false, true, "There is no room to download file \"/f.avi\""},
        {-1, -1, -1, false, true, false, ""},  // unknown free space is no number
        {-1, -1, 6 * MiB, false, true, false, ""},
        {2 * MiB, 1, 4 * MiB, true, true, false, ""},  // the file to delete counts
        {2 * MiB, 2, 4 * MiB, true, true, false, ""},  // resume needs only the rest
        {2 * MiB, 2, 4 * MiB - 1, true, false, true, "There is no room"},
        {6 * MiB, 0, -1, false, false, true, ""},
    };
    for (const Case& c : cases) {
        QFile::remove(path("f.avi"));
        if (c.localSize >= 0) makeFile(path("f.avi"), c.localSize, 'o');
        prompter.messages.clear();
        asker.questions.clear();
        if (c.answer >= 0) asker.answers = {c.answer};
        auto w = worker(false, path("f.avi"), server.url("f.avi"));
        w->FreeSpace = [&c](const QString&) { return c.free; };
        runNow(*w);
        const std::string at = std::to_string(&c - cases);
        EXPECT_EQ(w->Done, c.done) << at;
        EXPECT_EQ(w->Aborted, c.aborted) << at;
        EXPECT_EQ(asker.questions.size(), c.answer >= 0 ? 1 : 0) << at;
        if (!asker.questions.isEmpty()) {
            EXPECT_EQ(asker.questions[0].canContinue, c.canContinue);
        }
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter.messages.isEmpty()) << at;
        } else {
            ASSERT_EQ(prompter.messages.size(), 1) << at;
            const QStringList lines = prompter.messages[0].text.split("\r\n");
            ASSERT_EQ(lines.size(), 5) << at;
            EXPECT_TRUE(lines[0].startsWith(c.message)) << at;
            EXPECT_EQ(lines[4], "Task aborted.");
            EXPECT_EQ(prompter.messages[0].caption, "Error...");
        }
        if (c.done) {
            EXPECT_EQ(readAll(path("f.avi")), readAll(server.file("f.avi"))) << at;
        }
    }
}

TEST_F(FtpTransferTest, ServerWithoutSizeOffersContinueAndSkipsTheSpaceCheck) {
    FtpServer noSize({"--no-size"});
    makeFile(noSize.file("n.avi"), 3 * MiB, 'n');
    makeFile(path("n.avi"), 3 * MiB, 'n');  // as long as the remote file: still "Continue"
    asker.answers = {1};
    auto w = worker(false, path("n.avi"), noSize.url("n.avi"));
    w->FreeSpace = [](const QString&) { return qint64(0); };
    runNow(*w);
    ASSERT_EQ(asker.questions.size(), 1);
    EXPECT_TRUE(asker.questions[0].canContinue);
    EXPECT_TRUE(w->Done);
    EXPECT_EQ(w->TotalSize, 0);
    for (int p : reports) EXPECT_EQ(p, 0);
    EXPECT_EQ(readAll(path("n.avi")), readAll(noSize.file("n.avi")));
}

TEST_F(FtpTransferTest, CredentialsAreAskedForWhenMissing) {
    makeFile(server.file("c.avi"), 1000, 'c');
    struct Case {
        QString credentials;
        std::optional<QString> user;  // answer to the user name prompt
        QStringList password;         // answers to the password prompt
        int userPrompts, passwordPrompts;
        bool done;
        QString message;
    };
    const Case cases[] = {
        {"", QString("anonymous"), {"me@example.org"}, 1, 1, true, ""},
        {"", std::nullopt, {}, 1, 0, false, ""},
        {"user", std::nullopt, {"secret"}, 0, 1, true, ""},
        {"user", std::nullopt, {}, 0, 1, false, ""},
        {"user", std::nullopt, {"wrong"}, 0, 1, false, "Can't connect to \"127.0.0.1\""},
    };
    for (const Case& c : cases) {
        const std::string at = c.credentials.toStdString() + "/" + std::to_string(&c - cases);
        QFile::remove(path("c.avi"));
        prompter.messages.clear();
        prompter.queries.clear();
        prompter.queryAnswers = {c.user};
        passwords.captions.clear();
        passwords.answers = c.password;
        // Each case starts without a password kept from the one before.
        passwords.Forget(SplitFtpAddress(server.url("")), "user");
        auto w = worker(false, path("c.avi"), server.url("c.avi", c.credentials));
        runNow(*w);
        EXPECT_EQ(w->Done, c.done) << at;
        EXPECT_FALSE(w->Aborted) << at;
        ASSERT_EQ(prompter.queries.size(), c.userPrompts) << at;
        if (c.userPrompts) {
            EXPECT_EQ(prompter.queries[0].caption, "FTP connection to 127.0.0.1...");
            EXPECT_EQ(prompter.queries[0].prompt, "Username:");
            EXPECT_EQ(prompter.queries[0].initial, "anonymous");
        }
        ASSERT_EQ(passwords.captions.size(), c.passwordPrompts) << at;
        if (c.passwordPrompts) {
            EXPECT_EQ(passwords.captions[0], "FTP connection to 127.0.0.1...|Password:|");
        }
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter.messages.isEmpty()) << at;
        } else {
            ASSERT_EQ(prompter.messages.size(), 1) << at;
            EXPECT_EQ(prompter.messages[0].text, c.message);
            EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Error);
        }
        // A cancelled prompt stamps the end; a failure after it does not.
        if (!c.done) {
            EXPECT_EQ(w->EndTime.date().year() > 2000, c.message.isEmpty()) << at;
        }
    }
}

TEST_F(FtpTransferTest, RefusedConnectionCannotConnect) {
    // A port that was free a moment ago: nobody listens there.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), len), 0);
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const int port = ntohs(a.sin_port);
    ::close(s);
    auto w =
        worker(false, path("x.avi"), QString("ftp://user:secret@127.0.0.1:%1/x.avi").arg(port));
    runNow(*w);
    EXPECT_FALSE(w->Done || w->Aborted);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Can't connect to \"127.0.0.1\"");
    EXPECT_FALSE(QFile::exists(path("x.avi")));
}

TEST_F(FtpTransferTest, CancelDuringATransferEndsAbortedWithoutAMessage) {
    makeFile(server.file("long.avi"), 40 * MiB, 'l');
    makeFile(path("long-up.avi"), 40 * MiB, 'k');
    for (const bool upload : {false, true}) {
        prompter.messages.clear();
        auto w = upload ? worker(true, server.url("long-up.avi"), path("long-up.avi"))
                        : worker(false, path("long.avi"), server.url("long.avi"));
        int steps = 0;
        w->OnProgress = [&steps](TFTPCopyFileThread& t) {
            if (++steps == 2) t.Terminate();
        };
        runNow(*w);
        EXPECT_TRUE(w->Aborted) << upload;
        EXPECT_FALSE(w->Done) << upload;
        EXPECT_TRUE(prompter.messages.isEmpty()) << upload;
    }
}

TEST_F(FtpTransferTest, JobsRunInTheFileOperationsList) {
    makeFile(server.file("list.avi"), 2 * MiB, 'q');
    TFtpJobs jobs(passwords);
    TFileOpsList list(prompter, asker);
    list.FtpJobs = &jobs;
    const int id = list.QueueFtpDownload(server.url("list.avi"), path("list.avi"));
    ASSERT_GT(id, 0);
    ASSERT_EQ(list.Rows().size(), 1);
    EXPECT_EQ(list.Rows()[0].name, "Unknown");
    EXPECT_EQ(list.Rows()[0].icon, kIconFtpDownload);
    // The password is never shown.
    EXPECT_FALSE(list.Rows()[0].description.contains("secret"));
    EXPECT_TRUE(list.Rows()[0].description.contains("user:***@127.0.0.1"));
    ASSERT_TRUE(waitUntil([&] { return !list.HasJobs(); }));
    EXPECT_EQ(list.Rows()[0].status, "Done 100%");
    EXPECT_EQ(readAll(path("list.avi")), readAll(server.file("list.avi")));
}

TEST_F(FtpTransferTest, AGivenPasswordServesTheRunsLaterJobsOnTheSameServer) {
    makeFile(server.file("a.avi"), 1000, 'a');
    makeFile(server.file("b.avi"), 1000, 'b');
    passwords.answers = {"secret"};
    TFtpJobs jobs(passwords);
    TFileOpsList list(prompter, asker);
    list.FtpJobs = &jobs;
    list.QueueFtpDownload(server.url("a.avi", "user"), path("a.avi"));
    list.QueueFtpDownload(server.url("b.avi", "user"), path("b.avi"));
    ASSERT_TRUE(waitUntil([&] { return !list.HasJobs(); }));
    EXPECT_EQ(passwords.captions.size(), 1);
    ASSERT_EQ(list.Rows().size(), 2);
    EXPECT_EQ(list.Rows()[1].status, "Done 100%");
    // Another user of the server is asked for their own.
    list.QueueFtpDownload(server.url("a.avi", "anonymous"), path("c.avi"));
    ASSERT_TRUE(waitUntil([&] { return !list.HasJobs(); }));
    EXPECT_EQ(passwords.captions.size(), 2);
}

TEST(FtpTransferLimits, DiskFullFailsTheDownload) {
    FtpServer server;
    makeFile(server.file("full.avi"), 3 * MiB, 'f');
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELLMORA_CHILD_DIR", dir.path());
    env.insert("PELLMORA_CHILD_URL", server.url("full.avi"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FtpTransferChild.DiskFull"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[       OK ] FtpTransferChild.DiskFull")) << out.toStdString();
}

TEST(FtpTransferLimits, AKilledDownloadKeepsTheFileItReplaces) {
    FtpServer server;
    makeFile(server.file("k.avi"), 30 * MiB, 'k');
    QTemporaryDir dir;
    const QString target = dir.filePath("k.avi");
    makeFile(target, 3 * MiB, 'o');
    const QByteArray old = readAll(target);
    QByteArray out;
    ASSERT_TRUE(killChildAtLine(
        "FtpTransferChild.WaitsMidDownloadUntilKilled",
        {{"PELLMORA_CHILD_DIR", dir.path()}, {"PELLMORA_CHILD_URL", server.url("k.avi")}},
        "downloading", &out))
        << out.constData();
    EXPECT_EQ(readAll(target), old);
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_LE(left.size(), 2) << left.join(' ').toStdString();
    left.removeAll("k.avi");
    for (const QString& name : left)
        EXPECT_TRUE(isLeftoverName(name, "k.avi")) << name.toStdString();

    // The same download run again sweeps what the killed one left.
    ScriptedPrompter prompter;
    ScriptedOverwriteAsker asker;
    asker.answers = {1};
    TFTPCopyFileThread again(false, target, server.url("k.avi"), 1);
    again.prompter = &prompter;
    again.overwriteAsker = &asker;
    again.Resume();
    again.Run();
    EXPECT_TRUE(again.Done);
    EXPECT_EQ(readAll(target), readAll(server.file("k.avi")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"k.avi"});
}

}  // namespace

// Child cases: they run only when started by the tests above.
TEST(FtpTransferChild, WaitsMidDownloadUntilKilled) {
    const QString dir = qEnvironmentVariable("PELLMORA_CHILD_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "started by another test";
    ScriptedPrompter prompter;
    ScriptedOverwriteAsker asker;
    asker.answers = {1};  // "&Overwrite"
    TFTPCopyFileThread w(false, dir + "/k.avi", qEnvironmentVariable("PELLMORA_CHILD_URL"), 1);
    w.prompter = &prompter;
    w.overwriteAsker = &asker;
    w.OnProgress = [](TFTPCopyFileThread& t) {
        if (t.Position == 0) return;
        std::printf("downloading\n");
        std::fflush(stdout);
        for (;;) ::pause();
    };
    w.Resume();
    w.Run();
    ADD_FAILURE() << "the download ended before it was killed";
}

TEST(FtpTransferChild, DiskFull) {
    const QString dir = qEnvironmentVariable("PELLMORA_CHILD_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "started by another test";
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
        MiB, MiB
    };
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    ScriptedPrompter prompter;
    TFTPCopyFileThread w(false, dir + "/full.avi", qEnvironmentVariable("PELLMORA_CHILD_URL"), 1);
    w.prompter = &prompter;
    w.Resume();
    w.Run();
    EXPECT_FALSE(w.Done || w.Aborted);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << prompter.messages[0].text.toStdString();
}

TEST(FtpTransferEnds, ATransferShortOfTheRemoteSizeFails) {
    FtpServer server({"--size-plus", "1000"});
    makeFile(server.file("short.avi"), 5000, 's');
    QTemporaryDir local;
    ScriptedPrompter prompter;
    TFTPCopyFileThread w(false, local.filePath("short.avi"), server.url("short.avi"), 1);
    w.prompter = &prompter;
    w.Resume();
    w.Run();
    EXPECT_FALSE(w.Done || w.Aborted);
    ASSERT_EQ(prompter.messages.size(), 1);
    // libcurl or the worker tells the bytes missing.
    EXPECT_TRUE(prompter.messages[0].text.contains("1000"))
        << prompter.messages[0].text.toStdString();
}

TEST(FtpTransferTls, UnverifiedCertificateFailsUnlessAccepted) {
    QTemporaryDir keys;
    const QString pem = keys.filePath("server.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                              "-subj", "/CN=127.0.0.1", "-keyout", pem, "-out", pem});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "openssl could not make a certificate";
    FtpServer server({"--tls", pem});
    if (server.port() == 0) GTEST_SKIP() << "the server has no TLS support";
    makeFile(server.file("tls.avi"), 100000, 't');
    QTemporaryDir local;
    for (const bool accept : {false, true}) {
        ScriptedPrompter prompter;
        TFTPCopyFileThread w(false, local.filePath("tls.avi"), server.url("tls.avi"), 1);
        w.prompter = &prompter;
        w.security.acceptUnverified = accept;
        w.Resume();
        w.Run();
        if (accept) {
            // Past the certificate; this test server's TLS data connections do not
            // work with libcurl, so the transfer itself is not asked of it.
            for (const auto& m : prompter.messages) {
                EXPECT_FALSE(m.text.contains("certificate")) << m.text.toStdString();
                EXPECT_FALSE(m.text.startsWith("Can't connect")) << m.text.toStdString();
            }
        } else {
            EXPECT_FALSE(w.Done);
            ASSERT_EQ(prompter.messages.size(), 1);
            const QStringList lines = prompter.messages[0].text.split("\r\n");
            EXPECT_EQ(lines[0], "Can't connect to \"127.0.0.1\"");
            ASSERT_EQ(lines.size(), 2);
            EXPECT_TRUE(lines[1].startsWith("The server's certificate cannot be verified"));
            EXPECT_FALSE(QFile::exists(local.filePath("tls.avi")));
        }
    }
}
