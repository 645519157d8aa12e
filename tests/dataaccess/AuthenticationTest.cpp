// What the connection sends while it logs in, seen by a pretend server: the
// password never readable on the wire, TLS asked for when offered, a server
// with another certificate left before the login when certificates are
// checked, and each form of the password tried once.
#include "support/FakeServer.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"

#include <QCryptographicHash>
#include <QProcess>
#include <gtest/gtest.h>

namespace harvoln {
namespace {

using test::FakeServer;

constexpr quint32 kSslCapability = 2048;
const QByteArray kUser = "harvoln_login";
// What a server sends with a switch to a plugin: a scramble and its zero.
const QByteArray kScrambleForSwitch("0123456789abcdefghij", 21);

QStringList FakeServerParams(const FakeServer& server, const QString& password)
{
    return {QStringLiteral("DriverID=MySQL"),      QStringLiteral("CharacterSet=cp1250"),
            QStringLiteral("Server=127.0.0.1"),    QStringLiteral("Port=%1").arg(server.Port()),
            QStringLiteral("Database=billing"),    QStringLiteral("User_Name=") + QString::fromLatin1(kUser),
            QStringLiteral("Password=") + password};
}

// Opens a connection to the server, which must refuse it.
void ExpectRefused(FakeServer& server, const QString& password, const QStringList& extraParams = {})
{
    Connection connection(QStringLiteral("Database1"));
    connection.Params() = FakeServerParams(server, password) + extraParams;
    EXPECT_THROW(connection.Open(), EDatabaseError);
    EXPECT_FALSE(connection.Connected());
    server.Finish();
}

// A plugin outside the allowed ones is refused with our own message naming
// it, never the client library's (built from whatever its buffer holds by
// then: bytes of our proof, the database's name), and nothing of the
// password leaves. Names found inside the allowed list ("sha",
// "password", an empty one) are not taken for the plugins they are part of.
TEST(AuthenticationTest, PluginOutsideTheAllowedOnesIsRefusedByName)
{
    // mysql_clear_password sends it as typed; "dialog" (PAM) sends the
    // answer to a password prompt (type 4, last question: 5) the same way.
    const struct {
        const char* plugin;
        QByteArray firstPacket;
        const char* said;  // in the message; "" when it need not be ours
    } plugins[] = {
        {"mysql_clear_password", "", "sposobem mysql_clear_password, który wysyła hasło czytelnie"},
        {"dialog", "\x05Password: ", "sposobem dialog, który wysyła hasło czytelnie"},
        {"auth_gssapi_client", "", "sposobem auth_gssapi_client, którego program nie używa"},
        {"mysql_old_password", kScrambleForSwitch, "sposobem, którego program nie zna"},
        {"sha", kScrambleForSwitch, ""},
        {"password", kScrambleForSwitch, ""},
        {"", kScrambleForSwitch, ""},
    };
    const QString password = QStringLiteral("Tajne-Haslo-42");
    for (const auto& p : plugins) {
        SCOPED_TRACE(p.plugin);
        FakeServer server({FakeServer::Answer::SwitchPlugin, p.plugin, p.firstPacket, false});
        Connection connection(QStringLiteral("Database1"));
        connection.Params() = FakeServerParams(server, password);
        try {
            connection.Open();
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(p.said))) << e.what();
            EXPECT_FALSE(e.Message().contains(QStringLiteral("illing"))) << e.what();
        }
        server.Finish();
        ASSERT_TRUE(server.Received().contains(kUser)) << "the client never logged in";
        EXPECT_FALSE(server.Received().contains(password.toLatin1()));
        for (const QByteArray& answer : server.PluginAnswers())
            EXPECT_TRUE(answer.isEmpty()) << answer.toHex().toStdString();
    }
}

// Every way a MySQL 8 server takes a password: caching_sha2_password with
// its cache cold (after a restart or a change of the password) or warm, and
// sha256_password, each with TLS and without. A client that does not start
// with the account's plugin is switched to it, after TLS is up when offered.
struct Mysql8Case {
    const char* name;
    const char* plugin;
    bool tls;
    bool cachedPassword;
    const char* how;  // as FakeServer::Logins names it
    // The plugin the server's greeting offers (its default plugin).
    const char* greeting = "caching_sha2_password";
};
const Mysql8Case kMysql8Cases[] = {
    {"caching_sha2, cold cache, TLS", "caching_sha2_password", true, false, "tls"},
    {"caching_sha2, cold cache, RSA", "caching_sha2_password", false, false, "rsa"},
    {"caching_sha2, warm cache, TLS", "caching_sha2_password", true, true, "fast"},
    {"caching_sha2, warm cache, no TLS", "caching_sha2_password", false, true, "fast"},
    {"sha256, TLS", "sha256_password", true, false, "tls"},
    {"sha256, RSA", "sha256_password", false, false, "rsa"},
    {"caching_sha2 after a switch from native, cold cache, TLS", "caching_sha2_password", true, false, "tls",
     "mysql_native_password"},
    {"sha256 offered first, TLS", "sha256_password", true, false, "tls", "sha256_password"},
    {"sha256 offered first, RSA", "sha256_password", false, false, "rsa", "sha256_password"},
};
const QString kMysql8Password = QStringLiteral("Tajne-Haslo-42");

FakeServer::Script Mysql8Script(const Mysql8Case& c)
{
    FakeServer::Script script;
    script.answer = FakeServer::Answer::Mysql8Login;
    script.plugin = c.plugin;
    script.offerTls = c.tls;
    script.password = kMysql8Password.toLatin1();
    script.cachedPassword = c.cachedPassword;
    script.greetingPlugin = c.greeting;
    return script;
}

// What the wire shows of a login that passed as `c` says: the password
// never outside TLS, inside it only when the server asked for it there,
// under the key only without TLS.
void ExpectPasswordKept(const FakeServer& server, const Mysql8Case& c)
{
    const QByteArray typed = kMysql8Password.toLatin1() + '\0';
    ASSERT_EQ(server.Logins(), QStringList{QString::fromLatin1(c.how)});
    EXPECT_FALSE(server.Received().contains(kMysql8Password.toLatin1()));
    EXPECT_EQ(server.ReceivedInsideTls().contains(kMysql8Password.toLatin1()), QByteArray(c.how) == "tls");
    if (QByteArray(c.how) == "rsa")
        EXPECT_EQ(server.DecryptedWithKey(), QList<QByteArray>{typed});
    else
        EXPECT_TRUE(server.DecryptedWithKey().isEmpty());
}

TEST(AuthenticationTest, Mysql8TakesOurLoginInEveryMode)
{
    for (const Mysql8Case& c : kMysql8Cases) {
        SCOPED_TRACE(c.name);
        FakeServer server(Mysql8Script(c));
        Connection connection(QStringLiteral("Database1"));
        connection.Params() = FakeServerParams(server, kMysql8Password);
        EXPECT_NO_THROW(connection.Open());
        EXPECT_TRUE(connection.Connected());
        connection.Close();
        server.Finish();
        ExpectPasswordKept(server, c);
    }
}

TEST(AuthenticationTest, Mysql8FullAuthenticationFillsTheCache)
{
    FakeServer server(Mysql8Script(kMysql8Cases[0]));
    for (int i = 0; i < 2; ++i) {
        Connection connection(QStringLiteral("Database1"));
        connection.Params() = FakeServerParams(server, kMysql8Password);
        EXPECT_NO_THROW(connection.Open());
    }
    server.Finish();
    EXPECT_EQ(server.Logins(), (QStringList{"tls", "fast"}));
}

TEST(AuthenticationTest, Mysql8RefusesAWrongPasswordInEveryMode)
{
    for (const Mysql8Case& c : kMysql8Cases) {
        SCOPED_TRACE(c.name);
        FakeServer server(Mysql8Script(c));
        ExpectRefused(server, kMysql8Password + QStringLiteral("-zle"));
        EXPECT_EQ(server.Logins().back(), "denied");
        EXPECT_FALSE(server.Received().contains(kMysql8Password.toLatin1()));
    }
}

// The fake server is a MySQL 8 server only if real clients get in: the
// system's mariadb client logs in to it in every mode, starting with the
// plugin the server offers (caching_sha2_password) or switched to the
// account's after starting with mysql_native_password, as we do.
TEST(AuthenticationTest, MariadbClientLogsInToTheFakeMysql8InEveryMode)
{
    const test::CertificateFile serverCa(test::ServerCertificate());
    ASSERT_FALSE(serverCa.Path().isEmpty());
    for (const Mysql8Case& c : kMysql8Cases) {
        for (const bool switched : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (switched ? ", switched" : ", first plugin"));
            // The client library's own sha256_password, run on the login
            // packet, decides on TLS before the library starts it, asks
            // for the key inside TLS, and MySQL 8 takes that for a wrong
            // password: its switched login is the proof there.
            if (!switched && c.tls && QByteArray(c.greeting) == "sha256_password")
                continue;
            FakeServer server(Mysql8Script(c));
            QStringList arguments = {QStringLiteral("--no-defaults"),
                                     QStringLiteral("--protocol=TCP"),
                                     QStringLiteral("--host=127.0.0.1"),
                                     QStringLiteral("--port=%1").arg(server.Port()),
                                     QStringLiteral("--user=") + QString::fromLatin1(kUser),
                                     QStringLiteral("--batch"),
                                     QStringLiteral("--execute=DO 1")};
            arguments << (c.tls ? QStringLiteral("--ssl-ca=") + serverCa.Path() : QStringLiteral("--skip-ssl"));
            if (switched)
                arguments << QStringLiteral("--default-auth=mysql_native_password");
            const auto login = [&] {
                QProcess client;
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QStringLiteral("MYSQL_PWD"), kMysql8Password);
                client.setProcessEnvironment(environment);
                client.start(QStringLiteral("mariadb"), arguments);
                EXPECT_TRUE(client.waitForFinished(30000)) << client.errorString().toStdString();
                EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
            };
            login();
            server.Finish();
            ExpectPasswordKept(server, c);
        }
    }
}

TEST(AuthenticationTest, CertificateCheckLeavesAnotherServerBeforeTheLogin)
{
    const test::CertificateFile serverCa(test::ServerCertificate());
    const test::CertificateFile otherCa(test::OtherCertificate());
    ASSERT_FALSE(serverCa.Path().isEmpty() || otherCa.Path().isEmpty());
    const struct {
        const char* name;
        bool offerTls;
        QString check;
        bool loginSent;
    } cases[] = {
        {"CA file of another certificate", true, "SslCa=" + otherCa.Path(), false},
        {"fingerprint of another certificate", true,
         "SslFingerprint=" + QString::fromLatin1(test::OtherCertificate().Sha1Hex()), false},
        {"CA file, server without TLS", false, "SslCa=" + serverCa.Path(), false},
        {"fingerprint, server without TLS", false,
         "SslFingerprint=" + QString::fromLatin1(test::ServerCertificate().Sha1Hex()), false},
        {"CA file of the server's certificate", true, "SslCa=" + serverCa.Path(), true},
        {"fingerprint of the server's certificate, with colons", true,
         "SslFingerprint=" + QString::fromLatin1(QByteArray::fromHex(test::ServerCertificate().Sha1Hex()).toHex(':')),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server({FakeServer::Answer::DenyAccess, {}, {}, c.offerTls});
        ExpectRefused(server, QStringLiteral("Tajne-Haslo-42"), {c.check});
        EXPECT_FALSE(server.Received().contains(kUser));
        EXPECT_EQ(server.ReceivedInsideTls().contains(kUser), c.loginSent);
    }
}

TEST(AuthenticationTest, FingerprintTheLibraryCannotCompareIsRefusedBeforeConnecting)
{
    // Connector/C 3.3 compares SHA-1 fingerprints only: a SHA-256 one would
    // never match, and the operator would not learn why.
    FakeServer server({FakeServer::Answer::DenyAccess, {}, {}, true});
    Connection connection(QStringLiteral("Database1"));
    connection.Params() = FakeServerParams(server, QStringLiteral("Tajne-Haslo-42"))
                          << QStringLiteral("SslFingerprint=") + QString(64, QLatin1Char('A'));
    try {
        connection.Open();
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
        ADD_FAILURE() << "the server was asked: " << e.what();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("SHA-1"))) << e.what();
    }
    server.Finish();
    EXPECT_EQ(server.Connections(), 0);
}

TEST(AuthenticationTest, TlsIsAskedForWhenTheServerOffersIt)
{
    FakeServer server({FakeServer::Answer::Hangup, {}, {}, true});
    ExpectRefused(server, QStringLiteral("Tajne-Haslo-42"));
    // The request for TLS: the capabilities with TLS, the packet size, the
    // character set and filler, and no user name before TLS is up.
    ASSERT_EQ(server.FirstPackets().size(), 1);
    const QByteArray request = server.FirstPackets().front();
    ASSERT_EQ(request.size(), 32) << request.toHex().toStdString();
    const quint32 capabilities = static_cast<quint8>(request[0]) | (static_cast<quint8>(request[1]) << 8);
    EXPECT_TRUE(capabilities & kSslCapability);
    EXPECT_FALSE(server.Received().contains(kUser));
}

TEST(AuthenticationTest, EachFormOfThePasswordIsTriedOnce)
{
    // cp1250 first, then UTF-8 when it differs; a password that cp1250
    // cannot hold goes as UTF-8 only, never with '?' in place of a letter.
    const struct {
        const char* password;
        int tries;
    } cases[] = {{"haslo-42", 1}, {"hasło-42", 2}, {"hasło-ж", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        FakeServer server({FakeServer::Answer::DenyAccess, {}, {}, false});
        ExpectRefused(server, QString::fromUtf8(c.password));
        EXPECT_EQ(server.Connections(), c.tries);
    }
}

}  // namespace
}  // namespace harvoln
