/*
 * Exercises the login module through its global instance, and the login dialog directly as a
 * widget. The fixture initialises the module before each test and takes it down afterwards. An
 * environment variable can answer the login in place of a user, which lets the sign-in path run
 * without opening a dialog.
 */
#include <LoginDialog.h>
#include <LogonAndinHalvicMode.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class LoginTest : public ::testing::Test
{
protected:
    void SetUp() override { LogonAndinHalvicModeSpace::Initialize(3132, QStringLiteral("VRQ2020"), "1.0", false, false); }
    void TearDown() override
    {
        // The variable belongs to the whole process, so one left behind would answer logins in
        // later tests.
        qunsetenv("QUILLON_LOGIN");
        LogonAndinHalvicModeSpace::UnInitialize();
    }
    // Fetched anew on each call, because the instance is null once the module has been taken down.
    ILogonAndinHalvicMode *login() { return LogonAndinHalvicModeSpace::GetInstance(); }
};

TEST_F(LoginTest, UserIdIsStablePerAccount)
{
    using LogonAndinHalvicModeSpace::userIdForAccount;
    const QString id = userIdForAccount(QStringLiteral("alice"));
    EXPECT_EQ(id.size(), 36);
    // Outer spaces and letter case don't count, so " Alice " is the same account as "alice". A
    // name of spaces only is no account and gets no id.
    EXPECT_EQ(userIdForAccount(QStringLiteral(" Alice ")), id);
    EXPECT_NE(userIdForAccount(QStringLiteral("bob")), id);
    EXPECT_TRUE(userIdForAccount(QStringLiteral("  ")).isEmpty());
}

TEST_F(LoginTest, UnattendedAnswersFromTheEnvironment)
{
    // The value is an account, optionally followed by a colon and a display name. Without a colon
    // the display name stays empty. The word "refuse" and a value with nothing before the colon
    // both end without a sign-in.
    const struct {
        const char *value;
        bool signedIn;
        const char *displayName;
        const char *account;
    } cases[] = {
        {"alice:爱丽丝", true, "爱丽丝", "alice"},
        {"bob", true, "", "bob"},
        {"refuse", false, "", ""},
        {":nobody", false, "", ""},
    };
    for (const auto &c : cases) {
        qputenv("QUILLON_LOGIN", QByteArray(c.value));
        ASSERT_TRUE(login());
        EXPECT_EQ(login()->firstLogin(), c.signedIn) << c.value;
        const LoginRecord record = login()->loginInfo();
        // Stops the test on a wrong size, because at() below must not go past the end. The record
        // has five fields even when the sign-in was refused.
        ASSERT_EQ(record.size(), 5);
        if (c.signedIn) {
            EXPECT_EQ(record.at(0), QString::fromUtf8(c.displayName));
            EXPECT_EQ(record.at(2), QString::fromUtf8(c.account));
            EXPECT_EQ(record.at(1), LogonAndinHalvicModeSpace::userIdForAccount(record.at(2)));
            EXPECT_EQ(record.at(4), QStringLiteral("VRQ2020"));
        }
        // Runs after refused logins too, so logging out without being signed in must work and
        // leave the id empty.
        login()->logout();
        EXPECT_TRUE(login()->loginInfo().at(1).isEmpty());
    }
}

TEST_F(LoginTest, ModuleIsGoneAfterUnInitialize)
{
    EXPECT_NE(login(), nullptr);
    // TearDown takes the module down once more after this, so a second call has to be harmless.
    LogonAndinHalvicModeSpace::UnInitialize();
    EXPECT_EQ(login(), nullptr);
}

TEST_F(LoginTest, DialogNeedsAnAccount)
{
    // Braces are needed: with round brackets this line would declare a function, not a dialog.
    LoginDialog dialog{QString(), QString()};
    QPushButton *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    // Found by its object name, so renaming the field in the dialog breaks this lookup.
    auto *account = dialog.findChild<QLineEdit *>(QStringLiteral("m_account"));
    account->setText(QStringLiteral("  carol "));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.account(), QStringLiteral("carol"));
    // Spaces alone count as no account, so the button is disabled again and doesn't stay on after
    // the first valid text.
    account->setText(QStringLiteral("   "));
    EXPECT_FALSE(ok->isEnabled());
}

TEST_F(LoginTest, DialogHasOneSizeThatHoldsItsFields)
{
    LoginDialog dialog{QString(), QString()};
    dialog.show();
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "a resizable dialog gets a resize handle below it";
    EXPECT_GE(dialog.width(), 360);
    EXPECT_GE(dialog.height(), dialog.sizeHint().height());
}

} // namespace
