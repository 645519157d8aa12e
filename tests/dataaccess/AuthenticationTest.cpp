// What the connection sends while it logs in, seen by a pretend server: the
// password never readable on the wire, TLS asked for when offered, a server
// with another certificate left before the login when certificates are
// checked, and each form of the password tried once.
#include "Mysql8Logins.h"
#include "support/FakeServer.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"

#include <QCryptographicHash>
#include <QProcess>
#include <gtest/gtest.h>

namespace harvoln {
namespace {

using test::FakeServer;
using namespace mysql8logins;

constexpr quint32 kSslCapability = 2048;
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
    // A SHA-256 fingerprint, and one of SHA-1's length that is not hex.
    for (const QString& fingerprint : {QString(64, QLatin1Char('A')), QString(40, QLatin1Char('G'))}) {
        SCOPED_TRACE(fingerprint.toStdString());
        FakeServer server({FakeServer::Answer::DenyAccess, {}, {}, true});
        Connection connection(QStringLiteral("Database1"));
        connection.Params() = FakeServerParams(server, QStringLiteral("Tajne-Haslo-42"))
                              << QStringLiteral("SslFingerprint=") + fingerprint;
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
