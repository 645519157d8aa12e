// What the connection sends while it logs in, seen by a pretend server: the
// password never readable on the wire, TLS asked for when offered, a server
// with another certificate left before the login when certificates are
// checked, and each form of the password tried once.
#include "support/FakeServer.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace harvoln {
namespace {

using test::FakeServer;

constexpr quint32 kSslCapability = 2048;
const QByteArray kUser = "harvoln_login";

// A scramble as servers send it: 20 bytes and a terminating zero.
const QByteArray kScramble("0123456789abcdefghij", 21);

// What caching_sha2_password's server checks when the password is in its
// cache: the client's proof, freed of the scramble, hashes to the stored
// SHA256(SHA256(password)).
bool ProvesPassword(const QByteArray& proof, const QByteArray& password)
{
    const auto sha256 = [](const QByteArray& bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    };
    const QByteArray stored = sha256(sha256(password));
    const QByteArray mask = sha256(stored + kScramble.left(20));
    if (proof.size() != mask.size())
        return false;
    QByteArray once = proof;
    for (qsizetype i = 0; i < once.size(); ++i)
        once[i] = static_cast<char>(once[i] ^ mask[i]);
    return sha256(once) == stored;
}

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

TEST(AuthenticationTest, PluginThatSendsThePasswordReadableIsRefused)
{
    // mysql_clear_password sends it as typed; "dialog" (PAM) sends the
    // answer to a password prompt (type 4, last question: 5) the same way.
    const struct {
        const char* plugin;
        QByteArray firstPacket;
    } plugins[] = {{"mysql_clear_password", ""}, {"dialog", "\x05Password: "}};
    const QString password = QStringLiteral("Tajne-Haslo-42");
    for (const auto& p : plugins) {
        SCOPED_TRACE(p.plugin);
        FakeServer server({FakeServer::Answer::SwitchPlugin, p.plugin, p.firstPacket, false});
        ExpectRefused(server, password);
        ASSERT_TRUE(server.Received().contains(kUser)) << "the client never logged in";
        EXPECT_FALSE(server.Received().contains(password.toLatin1()));
    }
}

TEST(AuthenticationTest, PasswordGoesOnlyInsideTlsOrUnderTheServersKey)
{
    // Without TLS the password may go only encrypted with the key the
    // server sends when asked; with TLS up, inside it.
    const struct {
        const char* name;
        const char* plugin;
        bool offerTls;
        bool fullAuthentication;
    } cases[] = {
        {"caching_sha2, no TLS, full authentication asked", "caching_sha2_password", false, true},
        {"caching_sha2, TLS offered, full authentication asked", "caching_sha2_password", true, true},
        {"sha256, no TLS: the server's key asked for", "sha256_password", false, false},
        {"sha256, TLS offered", "sha256_password", true, false},
    };
    const QString password = QStringLiteral("Tajne-Haslo-42");
    const QByteArray sent = password.toLatin1() + '\0';
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server({FakeServer::Answer::SwitchPlugin, c.plugin, kScramble, c.offerTls, c.fullAuthentication});
        ExpectRefused(server, password);
        ASSERT_TRUE(server.Received().contains(kUser) || server.ReceivedInsideTls().contains(kUser))
            << "the client never logged in";
        EXPECT_FALSE(server.Received().contains(password.toLatin1()));
        if (c.offerTls) {
            EXPECT_TRUE(server.ReceivedInsideTls().contains(sent));
            EXPECT_TRUE(server.DecryptedWithKey().isEmpty());
        } else {
            EXPECT_EQ(server.DecryptedWithKey(), QList<QByteArray>{sent});
        }
        if (c.fullAuthentication && !c.offerTls) {
            ASSERT_FALSE(server.PluginAnswers().isEmpty());
            EXPECT_TRUE(ProvesPassword(server.PluginAnswers().front(), password.toLatin1()));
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
