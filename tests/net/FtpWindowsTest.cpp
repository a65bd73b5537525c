/*
 * Drives the FTP client, browser, codec list and file-operations windows against a local FTP
 * server and temporary folders, and checks what each window shows and does. NoPasswords answers
 * the password prompt in place of a person. It counts calls, can run a hook while being asked, and
 * replies from a queue before falling back to a fixed answer, so tests can see how many prompts a
 * login needs and what was on screen at each one. The fixture gives every test a temporary ini
 * file, a scripted prompter and that asker, which the windows and FTP jobs share. One test starts
 * this same program as a child process, so a window stuck on a stalled listing can be killed
 * rather than hang the run.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include "app/IniUnit.h"
#include "app/ui/HtmlView.h"
#include "fileops/FileOpsList.h"
#include "fileops/FileOpsSupport.h"
#include "fileops/ui/FOListUnit.h"
#include "net/FtpJobs.h"
#include "net/FtpSupport.h"
#include "net/ui/BrowserUnit.h"
#include "net/ui/CodecsUnit.h"
#include "net/ui/FTPClientUnit.h"
#include "net/ui/QtFtpPasswordAsker.h"
#include "support/Fixtures.h"
#include "support/ScriptedOverwriteAsker.h"
#include "support/ScriptedPrompter.h"

using namespace pellmora;
using namespace pellmora::test;

namespace {

// Scripted replacement for the password prompt; an empty reply makes AskFtpPassword return false.
struct NoPasswords : TFtpPasswordAsker {
    // Number of prompts so far; tests compare it to show whether a login or a download asked
    // again.
    int asked = 0;
    // Reply used once answers is empty; if it is also left empty, every prompt is refused.
    QString answer;
    QStringList answers;  // taken first, one a prompt
    // Runs inside each prompt before the reply is chosen, so a test can record what the window
    // showed at that moment.
    std::function<void()> whileAsked;
    bool AskFtpPassword(const QString&, const QString&, QString& value) override {
        ++asked;
        if (whileAsked) whileAsked();
        // Queued answers go first, one per prompt: answers {"wrong","secret"} give "wrong", then
        // "secret", and any third prompt falls back to answer.
        value = !answers.isEmpty() ? answers.takeFirst() : answer;
        return !value.isEmpty();
    }
};

// Each test gets its own temporary folder holding the ini file, so settings written by one window
// never reach another test.
struct FtpWindowsTest : ::testing::Test {
    QTemporaryDir dir;
    ProgramDir program;
    // Declared after dir and program so both exist when the config is built from them, since
    // members are constructed in declaration order.
    TIniConfig config{dir.filePath("pellmora.ini"), program.paths()};
    ScriptedPrompter prompter;
    NoPasswords passwords;
};

TEST_F(FtpWindowsTest, FtpClientWalksFoldersAndHandsFilesOn) {
    FtpServer server;
    QDir(server.root.path()).mkpath("films");
    makeFile(server.file("films/one.avi"), 100, 'o');
    TfrmFTPClient w(prompter, config, passwords);
    QStringList downloads;
    // Replaces the window's download hand-off with a recorder, so a file link can be checked
    // without a transfer.
    w.DownloadFile = [&](const QString& url) { downloads << url; };
    w.show();
    EXPECT_EQ(w.windowTitle(), "FTP Client");
    EXPECT_EQ(w.HostEdit->text(), "127.0.0.1");
    EXPECT_EQ(w.UserEdit->text(), "Anonymous");
    EXPECT_EQ(w.CurrentAddress(), "about:blank");

    // The server's port goes into the host field as host:port.
    w.HostEdit->setText(QString("127.0.0.1:%1").arg(server.port()));
    w.UserEdit->setText("anonymous");
    // listingDone fires once per finished page, so its count tells how many have loaded: 1 after
    // connecting, 2 after opening films/, 3 after reconnecting.
    QSignalSpy done(&w, &TfrmFTPClient::listingDone);
    w.ConnectBtnClick();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    const QString root = QString("ftp://anonymous@127.0.0.1:%1/").arg(server.port());
    EXPECT_EQ(w.CurrentAddress(), root);
    // The root listing links to the folder with a trailing slash; on failure the page's plain text
    // is printed.
    EXPECT_TRUE(w.WebBrowser->toHtml().contains(root + "films/"))
        << w.WebBrowser->toPlainText().toStdString();

    // A folder's link opens it; a file's link hands the file on.
    w.WebBrowser->Navigate(QUrl(root + "films/"));
    ASSERT_TRUE(waitUntil([&] { return done.count() == 2; }));
    EXPECT_EQ(w.CurrentAddress(), root + "films/");
    EXPECT_TRUE(w.WebBrowser->toPlainText().contains("one.avi"));
    // A file link is handed on at once, with no listing, so no wait is needed and done stays at 2.
    w.WebBrowser->Navigate(QUrl(root + "films/one.avi"));
    EXPECT_EQ(downloads, QStringList({root + "films/one.avi"}));

    // "Connect" again goes blank, and once more to the server.
    w.ConnectBtnClick();
    // The blank page is checked without waiting, so leaving the server takes effect inside the
    // click itself.
    EXPECT_EQ(w.CurrentAddress(), "about:blank");
    w.ConnectBtnClick();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 3; }));
    EXPECT_EQ(w.CurrentAddress(), root);
    // The anonymous logins in this test never reach the prompt.
    EXPECT_EQ(passwords.asked, 0);
}

TEST_F(FtpWindowsTest, FtpClientAsksForARefusedLoginsPassword) {
    // The server refuses "user" without a password, so connecting prompts once and retries with
    // the answer.
    FtpServer server;
    makeFile(server.file("secret.avi"), 100, 's');
    TfrmFTPClient w(prompter, config, passwords);
    w.show();
    passwords.answer = "secret";
    w.HostEdit->setText(QString("127.0.0.1:%1").arg(server.port()));
    w.UserEdit->setText("user");
    QSignalSpy done(&w, &TfrmFTPClient::listingDone);
    w.ConnectBtnClick();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(passwords.asked, 1);
    EXPECT_TRUE(w.WebBrowser->toPlainText().contains("secret.avi"));
    // The password is in no link.
    EXPECT_FALSE(w.WebBrowser->toHtml().contains(":secret@"));

    // A file of the page downloads without a second prompt.
    QTemporaryDir in;
    ScriptedOverwriteAsker asker;
    // The download job gets the same asker as the window; asked staying at 1 below shows the job
    // got the password without prompting again.
    TFtpJobs jobs(passwords);
    TFileOpsList list(prompter, asker);
    list.FtpJobs = &jobs;
    list.QueueFtpDownload(QString("ftp://user@127.0.0.1:%1/secret.avi").arg(server.port()),
                          in.filePath("secret.avi"));
    // Waits for the queue to drain; the row's status then shows the transfer finished in full.
    ASSERT_TRUE(waitUntil([&] { return !list.HasJobs(); }));
    EXPECT_EQ(list.Rows()[0].status, "Done 100%");
    EXPECT_EQ(passwords.asked, 1);
}

TEST_F(FtpWindowsTest, FtpClientSaysAWrongPasswordBeforeAskingAgain) {
    FtpServer server;
    makeFile(server.file("secret.avi"), 100, 's');
    TfrmFTPClient w(prompter, config, passwords);
    w.show();
    // The first attempt is refused and the second succeeds, giving exactly two prompts.
    passwords.answers = {"wrong", "secret"};
    QStringList seenWhenAsked;
    // Records the last message shown at each prompt, or an empty string when none has been shown
    // yet.
    passwords.whileAsked = [&] {
        seenWhenAsked << (prompter.messages.isEmpty() ? QString() : prompter.messages.last().text);
    };
    w.HostEdit->setText(QString("127.0.0.1:%1").arg(server.port()));
    w.UserEdit->setText("user");
    QSignalSpy done(&w, &TfrmFTPClient::listingDone);
    w.ConnectBtnClick();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(passwords.asked, 2);
    // The second prompt comes after the word about the first password.
    EXPECT_EQ(seenWhenAsked,
              QStringList({QString(), "The server refused the user name or password."}));
    // Only the refusal is shown; the successful retry adds no message.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(w.WebBrowser->toPlainText().contains("secret.avi"));
}

TEST_F(FtpWindowsTest, FtpClientFormFitsItsTexts) {
    TfrmFTPClient w(prompter, config, passwords);
    w.show();
    const QFontMetrics fm(w.UserEdit->font());
    // The user field must fit its default text with more than 8 pixels to spare.
    EXPECT_GT(w.UserEdit->width(), fm.horizontalAdvance("Anonymous") + 8);
    // The port goes with the host, and the field says so.
    EXPECT_TRUE(w.HostEdit->placeholderText().contains("host:port") ||
                w.HostEdit->toolTip().contains("host:port"));
}

TEST_F(FtpWindowsTest, PasswordPromptIsWideEnoughForItsCaption) {
    const QString caption = "FTP connection to films-archive.storage.example-provider.org...";
    TQtFtpPasswordAsker asker;
    int width = 0, needed = 0;
    // Looked at once it is shown, then closed.
    QTimer look;
    // AskFtpPassword blocks in a modal dialog, so a timer polling every 20 ms inspects the dialog
    // from inside that loop and stops once it has seen it.
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        // Skips ticks that come before the dialog is the active, visible modal widget.
        if (!dlg || !dlg->isVisible()) return;
        look.stop();
        width = dlg->width();
        needed = dlg->fontMetrics().horizontalAdvance(caption);
        EXPECT_EQ(dlg->windowTitle(), caption);
        EXPECT_EQ(dlg->textEchoMode(), QLineEdit::Password);
        // Rejecting the dialog makes AskFtpPassword return false, which ends the blocking call and
        // lets the checks below run.
        dlg->reject();
    });
    look.start(20);
    QString password;
    EXPECT_FALSE(asker.AskFtpPassword(caption, "Password:", password));
    // width and needed stay 0 if the dialog was never seen, and 0 > 0 then fails.
    EXPECT_GT(width, needed);
}

// Runs the child test below in a separate process, so a close that hangs can be killed instead of
// hanging this run.
TEST(FtpClientClose, ClosingDuringAStalledListingReturns) {
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child test skips itself unless this variable is set, so it only runs when started from
    // here.
    env.insert("PELLMORA_CHILD_STALL", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=FtpClientChild.ClosesDuringAStalledListing"});
    // The listing alone would wait for its stall limit of 60 s.
    const bool ended = child.waitForFinished(45000);
    if (!ended) {
        // Kills and reaps the child before its output is read, so a hung child leaves no process
        // behind.
        child.kill();
        child.waitForFinished();
    }
    const QString out = QString::fromUtf8(child.readAll());
    ASSERT_TRUE(ended) << "the window did not close: " << out.toStdString();
    // gtest's own OK line proves the child test ran and passed; a skipped run prints a different
    // line.
    EXPECT_TRUE(out.contains("[       OK ] FtpClientChild.ClosesDuringAStalledListing"))
        << out.toStdString();
}

TEST(FtpClientChild, ClosesDuringAStalledListing) {
    if (qEnvironmentVariable("PELLMORA_CHILD_STALL").isEmpty())
        GTEST_SKIP() << "started by another test";
    QTemporaryDir dir;
    const QString mark = dir.filePath("stalled");
    // The server starts with --stall-list and --mark, and the test waits for the mark file to
    // appear before closing.
    FtpServer server({"--stall-list", "--mark", mark});
    ASSERT_GT(server.port(), 0);
    ProgramDir program;
    TIniConfig config{dir.filePath("pellmora.ini"), program.paths()};
    ScriptedPrompter prompter;
    NoPasswords passwords;
    // Made on the heap so it can be closed and deleted explicitly while its listing is still
    // pending; the test passes only if both calls return.
    auto* w = new TfrmFTPClient(prompter, config, passwords);
    w->show();
    w->HostEdit->setText(QString("127.0.0.1:%1").arg(server.port()));
    w->UserEdit->setText("anonymous");
    w->ConnectBtnClick();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(mark); }, 30000));
    // Busy confirms the listing is still running, so the close and delete below happen in the
    // middle of it.
    ASSERT_TRUE(w->Busy());
    w->close();
    delete w;
}

TEST_F(FtpWindowsTest, BrowserViewsFollowOneLocation) {
    QTemporaryDir place;
    QDir(place.path()).mkpath("sub/deeper");
    makeFile(place.filePath("sub/film.avi"), 10, 'f');
    makeFile(place.filePath("sub/.hidden"), 10, 'h');
    TfrmBrowser w(config, place.filePath("sub"));
    w.resize(800, 600);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Browser");
    EXPECT_EQ(w.Location(), place.filePath("sub"));
    EXPECT_EQ(w.AddressBox->currentText(), place.filePath("sub"));
    EXPECT_TRUE(w.IconsItem->isChecked());
    QFileSystemModel* m = w.FileModel;
    const QModelIndex root = w.FileList->rootIndex();
    // Three rows: deeper, film.avi and .hidden. QFileSystemModel fills its rows asynchronously, so
    // the test waits for them.
    ASSERT_TRUE(waitUntil([&] { return m->rowCount(root) == 3; }));  // hidden ones too

    // Each view style checks its item; Report shows the same folder in columns.
    for (auto [style, item] : {std::pair{TfrmBrowser::List, w.ListItem},
                               std::pair{TfrmBrowser::SmallIcons, w.SmallIconsItem},
                               std::pair{TfrmBrowser::Report, w.ReportItem},
                               std::pair{TfrmBrowser::Icons, w.IconsItem}}) {
        // Triggering an action switches the view; FileView returns the view now shown, which must
        // be rooted at the same folder.
        item->trigger();
        EXPECT_EQ(w.CurrentViewStyle(), style);
        EXPECT_TRUE(item->isChecked());
        EXPECT_EQ(m->filePath(qobject_cast<QAbstractItemView*>(w.FileView())->rootIndex()),
                  place.filePath("sub"));
    }

    // Files drag out as file URLs, which the main list imports.
    const QModelIndex film = m->index(place.filePath("sub/film.avi"));
    // Builds the drag data the model gives for the file; QAbstractItemModel::mimeData hands
    // ownership to the caller, so the unique_ptr frees it.
    std::unique_ptr<QMimeData> mime(m->mimeData({film}));
    ASSERT_TRUE(mime->hasUrls());
    EXPECT_EQ(mime->urls(), QList<QUrl>({QUrl::fromLocalFile(place.filePath("sub/film.avi"))}));
    EXPECT_TRUE(w.FileList->dragEnabled());
    EXPECT_TRUE(w.FolderTree->dragEnabled());

    // The address box, the tree and "Up" all move every view.
    w.AddressBox->setEditText(place.filePath("sub/deeper"));
    // Pressing Return in the address box's editor moves the location to the typed path.
    QTest::keyClick(w.AddressBox->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(w.Location(), place.filePath("sub/deeper"));
    EXPECT_EQ(m->filePath(w.FileList->rootIndex()), place.filePath("sub/deeper"));
    // Up goes to the parent, and the address box and the folder tree follow.
    w.UpBtn->trigger();
    EXPECT_EQ(w.Location(), place.filePath("sub"));
    EXPECT_EQ(w.AddressBox->currentText(), place.filePath("sub"));
    const auto* tree = qobject_cast<QFileSystemModel*>(w.FolderTree->model());
    EXPECT_EQ(tree->filePath(w.FolderTree->currentIndex()), place.filePath("sub"));

    // Names are edited in place: the file takes the new name.
    EXPECT_TRUE(w.FileList->editTriggers() & QAbstractItemView::EditKeyPressed);
    ASSERT_TRUE(m->flags(m->index(place.filePath("sub/film.avi"))) & Qt::ItemIsEditable);
    // setData on an editable QFileSystemModel index renames the file on disk, which the exists
    // check confirms.
    EXPECT_TRUE(m->setData(m->index(place.filePath("sub/film.avi")), "renamed.avi"));
    EXPECT_TRUE(QFile::exists(place.filePath("sub/renamed.avi")));

    // "Folders" hides and shows the tree.
    w.FoldersBtn->trigger();
    // Visibility is checked on the panel that holds the tree, not on the button.
    EXPECT_FALSE(w.FoldersPanel->isVisible());
    w.FoldersBtn->trigger();
    EXPECT_TRUE(w.FoldersPanel->isVisible());
}

TEST_F(FtpWindowsTest, CodecListShowsTheLibrarysRows) {
    TfrmCodecs w(config, "MediaInfoLib - v1.0 - http://example.org", "B;Bee;bc;http://b\nA;Ay\n");
    EXPECT_EQ(w.windowTitle(), "Codecs [MediaInfoLib - v1.0]");
    // Rows come one per line, and the trailing newline adds no empty row.
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 2);
    // Sorted by the first column.
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(0), "A");
    EXPECT_EQ(w.ListView1->topLevelItem(0)->text(1), "");
    // The fourth ';' field of the B line lands in column 3.
    EXPECT_EQ(w.ListView1->topLevelItem(1)->text(3), "http://b");

    // A library that lists nothing says so in one row.
    TfrmCodecs none(config, "MediaInfoLib - v1.0", "");
    // Empty codec text gives one message row instead of an empty list.
    ASSERT_EQ(none.ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(none.ListView1->topLevelItem(0)->text(0), "The media library lists no codecs.");
}

TEST_F(FtpWindowsTest, FileOperationsQueueFtpDownloadsAndUploads) {
    FtpServer server;
    makeFile(server.file("get.avi"), 50000, 'g');
    makeFile(dir.filePath("put.avi"), 60000, 'p');
    ScriptedOverwriteAsker asker;
    TFtpJobs jobs(passwords);
    TfrmFOList w(prompter, config, &asker, nullptr, &jobs);
    w.show();
    ASSERT_TRUE(w.FtpDownloadItem->isEnabled());
    QDir().mkpath(dir.filePath("in"));
    // The download takes the remote file, then the local folder it goes into; the upload takes the
    // local file, then the server root.
    prompter.fileAnswers = {server.url("get.avi"), dir.filePath("in")};
    w.FtpDownloadItem->trigger();
    prompter.fileAnswers = {dir.filePath("put.avi"), server.url("")};
    w.FtpUploadItem->trigger();
    ASSERT_TRUE(waitUntil([&] { return !w.List().HasJobs(); }));
    QAbstractItemModel* m = w.ListView1->model();
    ASSERT_EQ(m->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(m->index(row, 0).data().toString(), "Unknown");
        EXPECT_EQ(m->index(row, 1).data().toString(), "Done 100%");
        EXPECT_FALSE(m->index(row, 5).data().toString().contains("secret"));
    }
    // Both transfers match byte for byte: 50000 bytes down into in/, and 60000 bytes up to the
    // server root.
    EXPECT_EQ(readAll(dir.filePath("in/get.avi")), readAll(server.file("get.avi")));
    EXPECT_EQ(readAll(server.file("put.avi")), readAll(dir.filePath("put.avi")));
    EXPECT_FALSE(w.LogMemo->toPlainText().contains("secret"));
}

}  // namespace
