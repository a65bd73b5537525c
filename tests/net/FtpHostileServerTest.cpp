#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "fileops/FileOpsList.h"
#include "fileops/FileOpsSupport.h"
#include "fileops/FtpAddress.h"
#include "net/FtpCopyFileThread.h"
#include "net/FtpFolderPage.h"
#include "net/FtpJobs.h"
#include "net/FtpSupport.h"
#include "platform/FileUtils.h"
#include "support/ScriptedOverwriteAsker.h"
#include "support/ScriptedPrompter.h"

using namespace pellmora;
using namespace pellmora::test;

namespace {

constexpr qint64 kRemoteSize = 300000;

struct SecretPassword : TFtpPasswordAsker {
    bool AskFtpPassword(const QString&, const QString&, QString& value) override {
        value = "secret";
        return true;
    }
};

// The files of a folder, hidden ones too.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray oldContent() { return QByteArray(50000, 'o'); }

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
}

struct Download {
    std::unique_ptr<TFTPCopyFileThread> worker;
    ScriptedPrompter prompter;
    ScriptedOverwriteAsker asker;
    SecretPassword password;
    int stallSeconds = 60;
    TFtpSecurity security;
    void run(const QString& url, const QString& local, bool cancelOnBytes = false) {
        worker = std::make_unique<TFTPCopyFileThread>(false, local, url, 1);
        worker->StallSeconds = stallSeconds;
        worker->security = security;
        worker->prompter = &prompter;
        worker->overwriteAsker = &asker;
        worker->passwordAsker = &password;
        if (cancelOnBytes)
            worker->OnProgress = [](TFTPCopyFileThread& t) {
                if (t.Position > 0) t.Terminate();
            };
        worker->Resume();
        worker->Run();
    }
};

// A failed, cancelled or refused download leaves the folder as it was: an old
// file whole under its name, no part, no empty file.
TEST(FtpHostileServer, AFailedOrCancelledDownloadLeavesTheFolderAsItWas) {
    struct Case {
        const char* what;
        QStringList options;
        QString remote;
        bool existing;
        bool cancel;
        bool aborted;
        bool message;
    };
    const Case cases[] = {
        {"dropped, overwrite", {"--drop-after", "100000"}, "f.avi", true, false, false, true},
        {"dropped, new file", {"--drop-after", "100000"}, "f.avi", false, false, false, true},
        {"stalled, cancelled", {"--stall-after", "100000"}, "f.avi", true, true, true, false},
        {"not on the server, overwrite", {}, "none.avi", true, false, false, true},
        {"not on the server, new file", {}, "none.avi", false, false, false, true},
    };
    for (const Case& c : cases) {
        FtpServer server(c.options);
        makeFile(server.file("f.avi"), kRemoteSize, 'n');
        QTemporaryDir local;
        const QString target = local.filePath(c.remote);
        if (c.existing) writeFile(target, oldContent());
        Download d;
        d.asker.answers = {1};  // "&Overwrite"
        d.run(server.url(c.remote), target, c.cancel);
        EXPECT_FALSE(d.worker->Done) << c.what;
        EXPECT_EQ(d.worker->Aborted, c.aborted) << c.what;
        EXPECT_EQ(d.prompter.messages.size(), c.message ? 1 : 0) << c.what;
        EXPECT_EQ(filesIn(local.path()), c.existing ? QStringList{c.remote} : QStringList())
            << c.what;
        if (c.existing) {
            EXPECT_EQ(readAll(target), oldContent()) << c.what;
        }
    }
}

TEST(FtpHostileServer, ADownloadReplacesTheOldFileOnlyWhenWhole) {
    FtpServer server;
    makeFile(server.file("f.avi"), kRemoteSize, 'n');
    QTemporaryDir local;
    const QString target = local.filePath("f.avi");
    writeFile(target, oldContent());
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    Download d;
    d.asker.answers = {1};
    d.run(server.url("f.avi"), target);
    EXPECT_TRUE(d.worker->Done);
    EXPECT_EQ(readAll(target), readAll(server.file("f.avi")));
    EXPECT_EQ(filesIn(local.path()), QStringList{"f.avi"});
    // The replaced file's permissions stay.
    EXPECT_EQ(filePermissionBits(target), 0600);
}

// The names a hostile server lists lead to files it does not have: nothing is
// left behind, in the chosen folder or anywhere else.
TEST(FtpHostileServer, DownloadsOfListedNamesTheServerLacksLeaveNothing) {
    QTemporaryDir sandbox;
    QDir(sandbox.path()).mkpath("a/b/in");
    const QString folder = sandbox.filePath("a/b/in");
    const QStringList hostile = {"../../x.avi",   "../x.avi",   "/tmp/pellmora-hostile.avi",
                                 "%2F..%2Fy.avi", "..%2Fz.avi", "-rf",
                                 "..\\..\\w.avi", "a\\b.avi",   " lead.avi",
                                 "new\tline.avi", ".hidden",    "ok.avi"};
    writeFile(sandbox.filePath("names"), hostile.join('\n').toUtf8());
    FtpServer server({"--list-names", sandbox.filePath("names")});
    const TFtpAddress root = SplitFtpAddress(server.url("", ""));
    TFtpSession session(root, "user", "secret", {});
    QList<TFtpSession::Entry> entries;
    ASSERT_EQ(session.List(entries), TFtpSession::Outcome::Ok);
    ASSERT_GE(entries.size(), 8);
    int tried = 0;
    for (const TFtpSession::Entry& e : entries) {
        // As the FTP client hands a file of its page to the file-operations list.
        const QString url = FtpLinkAddress(root, "user", e.name, false);
        const QString document = SplitFtpAddress(url).document;
        if (document.isEmpty()) continue;
        Download d;
        d.run(url, folder + "/" + document);
        EXPECT_FALSE(d.worker->Done) << e.name.toStdString();
        ++tried;
    }
    EXPECT_GE(tried, 8);
    QStringList left;
    QDirIterator it(sandbox.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) left << QDir(sandbox.path()).relativeFilePath(it.next());
    EXPECT_EQ(left, QStringList{"names"});
    EXPECT_FALSE(QFile::exists("/tmp/pellmora-hostile.avi"));
}

TEST(FtpHostileServer, AnAbsurdSizeFailsAndKeepsTheOldFile) {
    for (const QString answer : {"-5", "-300000", "300001", "12abc"}) {
        FtpServer server({"--size-answer", answer});
        makeFile(server.file("f.avi"), 262144, 'n');
        QTemporaryDir local;
        const QString target = local.filePath("f.avi");
        writeFile(target, oldContent());
        Download d;
        d.asker.answers = {1};
        d.run(server.url("f.avi"), target);
        const std::string at = answer.toStdString();
        EXPECT_FALSE(d.worker->Done) << at;
        ASSERT_EQ(d.prompter.messages.size(), 1) << at;
        EXPECT_TRUE(d.prompter.messages[0].text.contains(answer))
            << d.prompter.messages[0].text.toStdString();
        EXPECT_EQ(readAll(target), oldContent()) << at;
        EXPECT_EQ(filesIn(local.path()), QStringList{"f.avi"}) << at;
    }
}

// A server that stops sending fails the job after the stall limit; the jobs
// queued behind it go on.
TEST(FtpHostileServer, AStalledDownloadFailsAndTheQueueGoesOn) {
    FtpServer stalling({"--stall-after", "100000"});
    FtpServer good;
    makeFile(stalling.file("s.avi"), kRemoteSize, 's');
    makeFile(good.file("g.avi"), kRemoteSize, 'g');
    QTemporaryDir local;
    ScriptedPrompter prompter;
    ScriptedOverwriteAsker asker;
    SecretPassword password;
    TFtpJobs jobs(password);
    jobs.StallSeconds = 5;
    TFileOpsList list(prompter, asker);
    list.FtpJobs = &jobs;
    list.QueueFtpDownload(stalling.url("s.avi"), local.filePath("s.avi"));
    list.QueueFtpDownload(good.url("g.avi"), local.filePath("g.avi"));
    ASSERT_TRUE(waitUntil([&] { return !list.HasJobs(); }, 120000));
    ASSERT_EQ(list.Rows().size(), 2);
    EXPECT_TRUE(list.Rows()[0].status.startsWith("Failed ")) << list.Rows()[0].status.toStdString();
    EXPECT_EQ(list.Rows()[1].status, "Done 100%");
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "The server sent nothing for 5 s.");
    EXPECT_EQ(filesIn(local.path()), QStringList{"g.avi"});
}

// With TLS required, a server that offers none gets no password.
TEST(FtpHostileServer, RequiredTlsRefusesAServerWithoutIt) {
    FtpServer server;
    makeFile(server.file("f.avi"), 1000, 'f');
    QTemporaryDir local;
    for (const bool require : {true, false}) {
        Download d;
        d.security.requireTls = require;
        d.run(server.url("f.avi"), local.filePath("f.avi"));
        EXPECT_EQ(d.worker->Done, !require);
        if (require) {
            ASSERT_EQ(d.prompter.messages.size(), 1);
            const QStringList lines = d.prompter.messages[0].text.split("\r\n");
            EXPECT_EQ(lines[0], "Can't connect to \"127.0.0.1\"");
            ASSERT_EQ(lines.size(), 2);
            EXPECT_EQ(lines[1], "The server offers no TLS, and TLS is required.");
            EXPECT_FALSE(QFile::exists(local.filePath("f.avi")));
        }
    }
}

}  // namespace
