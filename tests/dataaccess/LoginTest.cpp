// Logging in with awkward passwords.
#include "ServerConnection.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Cp1250.h"
#include "dataaccess/Exceptions.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace harvoln {
namespace {

using test::ServerParams;

// Creates server accounts with chosen password bytes and logs in with them. Accounts belong to the
// server and not to the test's database, so they are listed in users_ and dropped one by one.
class LoginTest : public test::ConnectedTest {
protected:
    // The base class is torn down last because the drops still need db().
    void TearDown() override
    {
        for (const std::string& user : users_)
            db().Exec("DROP USER IF EXISTS " + db().Quote(user) + "@'%'");
        test::ConnectedTest::TearDown();
    }

    // A user of the test's database whose password was set by a client
    // speaking `charset`: the server keeps the password's bytes as sent.
    std::string MakeUser(const QString& password, const std::string& charset)
    {
        const std::string user = test::UniqueDatabaseName("hv_u");
        // Noted before the account is created, so a failure halfway is still cleaned up; IF EXISTS
        // covers a name that was not created.
        users_.push_back(user);
        auto client = test::Connect(charset);
        // The same password gives different bytes: "ą" is B9 in cp1250 but C4 85 in UTF-8.
        const QByteArray bytes = charset == "cp1250" ? ToCp1250(password) : password.toUtf8();
        client->Exec("CREATE USER " + client->Quote(user) + "@'%' IDENTIFIED BY " + client->Quote(bytes.toStdString()));
        client->Exec("GRANT ALL ON " + Name(database_) + ".* TO " + client->Quote(user) + "@'%'");
        return user;
    }

    static QStringList Params(const std::string& database, const std::string& user, const QString& password)
    {
        QStringList params = ServerParams(database);
        params.replaceInStrings(QRegularExpression("^User_Name=.*$"), "User_Name=" + QString::fromStdString(user));
        // In the replacement text a backslash followed by a digit would be a back reference. The
        // "\d" in the first case is not one and goes through unchanged.
        params.replaceInStrings(QRegularExpression("^Password=.*$"), "Password=" + password);
        return params;
    }

    std::vector<std::string> users_;
};

TEST_F(LoginTest, PasswordWithQuotesAndPolishLettersAsEitherClientSetIt)
{
    struct Case {
        const char* name;
        const char* password;
        const char* setBy;  // the character set of the client that set it
    };
    const std::vector<Case> cases = {
        {"quotes", "a'b\"c\\d`e", "utf8mb4"},
        {"Polish from cp1250", "Zażółć 'gęślą' \"jaźń\"", "cp1250"},
        {"Polish from UTF-8", "Zażółć 'gęślą' \"jaźń\"", "utf8mb4"},
        {"beyond cp1250 from UTF-8", "hasło-€-日本", "utf8mb4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString password = QString::fromUtf8(c.password);
        const std::string user = MakeUser(password, c.setBy);

        Connection connection(QStringLiteral("Database1"));
        // The parameters do not tell which character set the password was set in, so Open has to
        // get in with either byte form.
        connection.Params() = Params(database_, user, password);
        EXPECT_NO_THROW(connection.Open());
        EXPECT_TRUE(connection.Connected());

        // A wrong one is still refused, and its message does not show it.
        Connection wrong(QStringLiteral("Database1"));
        // The wrong password begins with the right one, so searching the message for the right one
        // finds a leak of either.
        wrong.Params() = Params(database_, user, password + QStringLiteral("ą"));
        try {
            wrong.Open();
            ADD_FAILURE() << "opened with a wrong password";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.ErrorCode(), 1045u);
            EXPECT_FALSE(e.Message().contains(password)) << e.what();
        }
        EXPECT_FALSE(wrong.Connected());
    }
}

}  // namespace
}  // namespace harvoln
