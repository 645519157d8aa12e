// What the connection sends while it logs in, seen by a pretend server: the
// password never readable on the wire, TLS asked for when offered, and each
// form of the password tried once.
#include "FakeServer.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"

#include <gtest/gtest.h>

namespace harvoln {
namespace {

using test::FakeServer;

constexpr quint32 kSslCapability = 2048;
const QByteArray kUser = "harvoln_login";

QStringList FakeServerParams(const FakeServer& server, const QString& password)
{
    return {QStringLiteral("DriverID=MySQL"),      QStringLiteral("CharacterSet=cp1250"),
            QStringLiteral("Server=127.0.0.1"),    QStringLiteral("Port=%1").arg(server.Port()),
            QStringLiteral("Database=billing"),    QStringLiteral("User_Name=") + QString::fromLatin1(kUser),
            QStringLiteral("Password=") + password};
}

// Opens a connection to the server, which must refuse it.
void ExpectRefused(FakeServer& server, const QString& password)
{
    Connection connection(QStringLiteral("Database1"));
    connection.Params() = FakeServerParams(server, password);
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
