#include <gtest/gtest.h>

#include <QDir>

#include "fileops/FileOpsSupport.h"
#include "net/FtpFolderPage.h"
#include "net/FtpSession.h"
#include "net/FtpSupport.h"

using namespace pellmora;
using namespace pellmora::test;

TEST(FtpListing, TellsFoldersFromFilesAndLinksThem) {
    FtpServer server;
    QDir(server.root.path()).mkpath("films/empty");
    QDir(server.root.path()).mkpath("my folder");
    makeFile(server.file("films/a b.avi"), 1234, 'a');
    makeFile(server.file("top.avi"), 10, 't');

    const auto list = [&](const QString& path, const QString& user, const QString& password) {
        TFtpSession s(SplitFtpAddress(server.url(path, "")), user, password, {});
        QList<TFtpSession::Entry> entries;
        const TFtpSession::Outcome o = s.List(entries);
        return std::make_pair(o, entries);
    };
    auto [o, root] = list("", "anonymous", "");
    ASSERT_EQ(o, TFtpSession::Outcome::Ok);
    QStringList names;
    for (const auto& e : root) names << e.name + (e.folder ? "/" : "");
    names.sort();
    EXPECT_EQ(names, QStringList({"films/", "my folder/", "top.avi"}));

    auto [o2, films] = list("films/", "user", "secret");
    ASSERT_EQ(o2, TFtpSession::Outcome::Ok);
    ASSERT_EQ(films.size(), 2);
    auto [o3, empty] = list("films/empty/", "user", "secret");
    EXPECT_EQ(o3, TFtpSession::Outcome::Ok);
    EXPECT_TRUE(empty.isEmpty());
    // A folder that is not there is no empty folder.
    EXPECT_NE(list("films/none/", "user", "secret").first, TFtpSession::Outcome::Ok);

    // A refused login says so, for the password prompt.
    TFtpSession refused(SplitFtpAddress(server.url("", "")), "user", "", {});
    QList<TFtpSession::Entry> none;
    EXPECT_NE(refused.List(none), TFtpSession::Outcome::Ok);
    EXPECT_TRUE(refused.LoginRefused());

    const TFtpAddress at = SplitFtpAddress(server.url("films/", ""));
    const QString page = FtpFolderPage(at, "user", films);
    const QString base = QString("ftp://user@127.0.0.1:%1/").arg(server.port());
    EXPECT_TRUE(page.contains("href=\"" + base + "\"")) << page.toStdString();  // ".."
    EXPECT_TRUE(page.contains("href=\"" + base + "films/empty/\"")) << page.toStdString();
    EXPECT_TRUE(page.contains("href=\"" + base + "films/a%20b.avi\"")) << page.toStdString();
    EXPECT_TRUE(page.contains(">1.2 KB</td>")) << page.toStdString();
}
