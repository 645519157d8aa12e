#pragma once
// The logins a MySQL 8 server takes, shared by the tests of our connection
// against the pretend server and the proof that the system's own client
// gets into that server too (a test of its own, where that client exists).
#include "support/FakeServer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace harvoln::mysql8logins {

inline const QByteArray kUser = "harvoln_login";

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
inline const Mysql8Case kMysql8Cases[] = {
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
inline const QString kMysql8Password = QStringLiteral("Tajne-Haslo-42");

inline test::FakeServer::Script Mysql8Script(const Mysql8Case& c)
{
    test::FakeServer::Script script;
    script.answer = test::FakeServer::Answer::Mysql8Login;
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
inline void ExpectPasswordKept(const test::FakeServer& server, const Mysql8Case& c)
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

}  // namespace harvoln::mysql8logins
