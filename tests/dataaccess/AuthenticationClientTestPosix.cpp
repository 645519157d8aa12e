// The pretend MySQL 8 server proven against the real thing: the system's
// mariadb client, which only this system's test run has at hand.
#include "Mysql8Logins.h"
#include "support/FakeServer.h"
#include "support/TestCertificate.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <string>

namespace harvoln {
namespace {

using test::FakeServer;
using namespace mysql8logins;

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

}  // namespace
}  // namespace harvoln
