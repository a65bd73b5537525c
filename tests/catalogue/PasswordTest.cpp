#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include "support/CatalogueFixture.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

struct Password : CatalogueFixture {
    QString path;
    void SetUp() override {
        CatalogueFixture::SetUp();
        path = newCatalogue();
        patch(path, {"INSERT INTO MAIN_TABLE (NAME) VALUES ('film')"});
        ASSERT_TRUE(openConfigured(path));
    }
    bool encrypted() { return test::readFile(path).left(15) != "SQLite format 3"; }
    int films() { return conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(); }
    // A fresh run of the program on the same configuration.
    void restart() {
        conn().Close();
        const QString connStr = app->config.ConnStr;
        app = makeApp();
        app->config.ConnStr = connStr;
        prompter.passwordPrompts.clear();
        prompter.wrongPasswordPrompts.clear();
    }
};

TEST_F(Password, SetReopenAndClear) {
    EXPECT_TRUE(app->session.currentPassword.isEmpty());
    // Texts that would break a statement built by joining strings.
    const QString pw = "a'b\"c; DROP TABLE MAIN_TABLE; -- Null";
    EXPECT_EQ(app->lifecycle.SetCataloguePassword(pw), TCatalogueLifecycle::SetPasswordDone);
    EXPECT_TRUE(conn().Connected());
    EXPECT_TRUE(encrypted());
    EXPECT_EQ(app->session.currentPassword, pw);
    EXPECT_TRUE(prompter.passwordPrompts.isEmpty());  // reopened with the known password
    EXPECT_EQ(films(), 1);
    EXPECT_FALSE(app->config.ConnStr.contains("DROP"));

    // Next run: wrong password, then the right one.
    restart();
    prompter.passwords = {{PasswordAnswer::Ok, "wrong"}, {PasswordAnswer::Ok, pw}};
    ASSERT_TRUE(app->lifecycle.OpenCatalogue(0));
    EXPECT_EQ(prompter.passwordPrompts.size(), 2);
    EXPECT_EQ(app->session.currentPassword, pw);

    // Changing a password keeps the file encrypted; clearing makes it plain again.
    EXPECT_EQ(app->lifecycle.SetCataloguePassword("second"), TCatalogueLifecycle::SetPasswordDone);
    EXPECT_TRUE(encrypted());
    EXPECT_EQ(app->lifecycle.SetCataloguePassword(""), TCatalogueLifecycle::SetPasswordDone);
    EXPECT_FALSE(encrypted());
    EXPECT_TRUE(app->session.currentPassword.isEmpty());
    EXPECT_EQ(films(), 1);
    restart();
    ASSERT_TRUE(app->lifecycle.OpenCatalogue(0));
    EXPECT_TRUE(prompter.passwordPrompts.isEmpty());
}

TEST_F(Password, PromptAnswersAndEveryFourthShowingIsLocked) {
    ASSERT_EQ(app->lifecycle.SetCataloguePassword("pw"), 0);
    restart();
    prompter.passwords = {{PasswordAnswer::Ok, "1"},
                          {PasswordAnswer::Ok, "2"},
                          {PasswordAnswer::Ok, "3"},
                          {PasswordAnswer::Ok, "4"},
                          {PasswordAnswer::Cancel, {}}};
    EXPECT_FALSE(app->lifecycle.OpenCatalogue(0));
    EXPECT_EQ(prompter.passwordPrompts, QList<bool>({false, false, false, true, false}));
    // Every showing after a refused password says so.
    EXPECT_EQ(prompter.wrongPasswordPrompts, QList<bool>({false, true, true, true, true}));
    EXPECT_TRUE(catalogueDialogs.selections.isEmpty());

    // "Choose >>" leads to the selection dialog with "Use existing Database".
    prompter.passwords = {{PasswordAnswer::Choose, {}}};
    EXPECT_FALSE(app->lifecycle.OpenCatalogue(0));
    EXPECT_EQ(catalogueDialogs.selections, QList<int>({-1}));
}

TEST_F(Password, AnotherProcessHoldingTheCatalogueBlocksTheChange) {
    QProcess holder;
    holder.start("flock", {"-s", path, "sleep", "30"});
    ASSERT_TRUE(holder.waitForStarted());
    QThread::msleep(300);
    EXPECT_EQ(app->lifecycle.SetCataloguePassword("pw"),
              TCatalogueLifecycle::SetPasswordNoExclusive);
    EXPECT_FALSE(encrypted());
    EXPECT_TRUE(app->session.currentPassword.isEmpty());
    EXPECT_TRUE(conn().Connected());  // reopened shared
    holder.kill();
    holder.waitForFinished();
}

TEST_F(Password, EngineRefusalPutsItsMessageOnTheClipboard) {
    ASSERT_EQ(app->lifecycle.SetCataloguePassword("pw"), 0);
    app->session.currentPassword = "not the key";  // the change names a wrong old password
    prompter.passwords = {{PasswordAnswer::Ok, "pw"}};
    EXPECT_EQ(app->lifecycle.SetCataloguePassword("new"), TCatalogueLifecycle::SetPasswordRefused);
    EXPECT_FALSE(prompter.clipboard.isEmpty());
}

}  // namespace
