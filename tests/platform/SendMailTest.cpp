/*
 * Checks how TMAPIMail hands a message to the desktop mail client. The fixture puts a script named
 * xdg-email first on PATH. That script records its arguments and exits with MAIL_EXIT. The tests
 * compare the recorded argument list and check how exit statuses map to result codes. When no
 * xdg-email can be found, Send passes a mailto URL to the OpenUrl callback instead.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/SendMail.h"
#include "support/Fixtures.h"

using namespace pellmora;

namespace {

// A recording xdg-email first on PATH: its arguments go to a file, NUL-separated,
// and it exits with the status asked for.
struct SendMail : ::testing::Test {
    QTemporaryDir bin;
    // Read when the fixture is built, before SetUp prepends the script folder, so TearDown can put
    // the caller's PATH back.
    QByteArray oldPath = qgetenv("PATH");
    QString argsFile;

    void SetUp() override {
        argsFile = bin.filePath("args");
        const QString script = bin.filePath("xdg-email");
        // Each argument is written with a NUL after it, so arguments holding spaces, quotes,
        // newlines or $(...) come back unchanged. An unset MAIL_EXIT makes the script exit 0.
        test::writeFile(script,
                        "#!/bin/sh\n"
                        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$MAIL_ARGS\"\n"
                        "exit ${MAIL_EXIT:-0}\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);
        qputenv("MAIL_ARGS", argsFile.toUtf8());
    }
    void TearDown() override {
        qputenv("PATH", oldPath);
        qunsetenv("MAIL_EXIT");
    }
    QStringList args() {
        QStringList a = QString::fromUtf8(test::readFile(argsFile)).split(QChar(0));
        // The final NUL leaves an empty last piece after the split; dropping it means an empty
        // file yields an empty list.
        if (!a.isEmpty() && a.last().isEmpty()) a.removeLast();
        return a;
    }
};

TEST_F(SendMail, MessageGoesToXdgEmailAsArguments) {
    test::writeFile(bin.filePath("report.txt"), "x");
    TMAPIMail mail;
    // The option-like entry stays a recipient: it ends up percent-encoded inside the mailto
    // address, never as an argument of its own.
    mail.Recipients = {"author@example.org", "cc:copy@example.org", "Bcc: hidden@example.org",
                       "--attach /etc/passwd", "second@example.org"};
    mail.Attachments = {bin.filePath("report.txt")};
    mail.AttachmentNames = {"Report"};
    mail.Subject = "Pellmora 0.1.0.1 – \"news\"";
    mail.Body = "line one\nline; $(two)";
    bool opened = false;
    mail.OpenUrl = [&](const QString&) { return opened = true; };
    EXPECT_TRUE(mail.Send());
    EXPECT_EQ(mail.LastResult(), 0);
    EXPECT_FALSE(opened);
    // Expected order: --utf8, then cc and bcc with their prefixes and spaces removed, then
    // subject, body and attachments, and last the remaining recipients joined by commas into one
    // mailto address.
    EXPECT_EQ(args(), QStringList({"--utf8", "--cc", "copy@example.org", "--bcc",
                                   "hidden@example.org", "--subject", mail.Subject, "--body",
                                   mail.Body, "--attach", bin.filePath("report.txt"),
                                   "mailto:author%40example.org,--attach%20%2Fetc%2Fpasswd,"
                                   "second%40example.org"}));
}

TEST_F(SendMail, ExitStatusBecomesTheResultCode) {
    struct Case {
        int status;
        int result;
        const char* text;
    };
    // Exit statuses 1 to 5 map to fixed result codes; any other nonzero status, as 77 shows, gives
    // the same code as status 4.
    const Case cases[] = {
        {0, 0, ""},
        {1, 17, "Invalid message"},
        {2, 11, "Attachment not found"},
        {3, 3, "Logon failure"},
        {4, 2, "General MAPI failure"},
        {5, 12, "Failed to open attachment"},
        {77, 2, "General MAPI failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        qputenv("MAIL_EXIT", QByteArray::number(c.status));
        TMAPIMail mail;
        mail.Recipients = {"a@example.org"};
        EXPECT_EQ(mail.Send(), c.result == 0);
        EXPECT_EQ(mail.LastResult(), c.result);
        if (c.result) {
            EXPECT_EQ(MapiErrorText(c.result), c.text);
        }
    }
    EXPECT_EQ(MapiErrorText(7), "Unknown Error Code: 7");
    EXPECT_EQ(MapiErrorText(27), "Unknown Error Code: 27");
    EXPECT_EQ(MapiErrorText(18), "Text too large.");
}

TEST_F(SendMail, WithoutXdgEmailTheMessageGoesAsMailtoAddress) {
    // A PATH holding only a missing folder means no xdg-email can be found, so Send falls back to
    // OpenUrl.
    qputenv("PATH", bin.filePath("nothing-here").toUtf8());
    TMAPIMail mail;
    mail.Recipients = {"author@example.org", "CC:x@example.org"};
    mail.Subject = "Pellmora 1.2";
    QStringList urls;
    mail.OpenUrl = [&](const QString& url) {
        urls << url;
        return true;
    };
    EXPECT_TRUE(mail.Send());
    EXPECT_EQ(urls, QStringList({"mailto:author%40example.org?cc=x%40example.org&subject="
                                 "Pellmora%201.2"}));
    // Without a callback the fallback fails with result 3, and the absent args file shows the
    // script never ran in this test.
    mail.OpenUrl = nullptr;
    EXPECT_FALSE(mail.Send());
    EXPECT_EQ(mail.LastResult(), 3);
    EXPECT_FALSE(QFile::exists(argsFile));
}

}  // namespace
