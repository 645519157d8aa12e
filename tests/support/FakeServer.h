#pragma once
// A pretend MySQL server on 127.0.0.1 that says just enough of the protocol
// to lead a client through the start of a login, and records every byte the
// client sends. For what the client must never send, or must ask for.
// Offering TLS, it takes the client's TLS with its certificate and records
// what came inside as well; asked for its RSA key (caching_sha2_password,
// sha256_password), it sends it and records what the client encrypted.
// As a MySQL 8.0 server (Answer::Mysql8Login) it checks one account's
// password by that server's own rules, so that a real client gets in.
//
//     test::FakeServer server({.answer = test::FakeServer::Answer::SwitchPlugin,
//                              .plugin = "mysql_clear_password"});
//     ... connect to 127.0.0.1:server.Port() ...
//     server.Finish();
//     EXPECT_FALSE(server.Received().contains(password));
#include "support/TestCertificate.h"
#include "support/TestSocket.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace harvoln::test {

class FakeServer {
public:
    // What the server does with the client's first packet after its
    // greeting (the login, or a request for TLS).
    enum class Answer {
        SwitchPlugin,  // asks for another authentication plugin
        DenyAccess,    // error 1045, as for a wrong password
        Hangup,        // closes the connection
        // lets the client in; every statement is answered with OK, the
        // question for the session's character sets with reportedCharset,
        // the one for the session's settings with those a client fixes
        AcceptLogin,
        // greets as MySQL 8.0 does (caching_sha2_password its default) and
        // checks the account's password as MySQL 8.0's plugins do:
        //  - caching_sha2_password: the 32-byte proof first; answered by
        //    "fast authentication passed" (3) when the password is in the
        //    server's cache and matches, otherwise by "perform full
        //    authentication" (4), upon which the client sends the password
        //    with a terminating zero inside TLS, or, without TLS, asks for
        //    the RSA key with 2 and sends password and zero mixed with the
        //    scramble, RSA-OAEP encrypted. A full authentication that
        //    passes fills the cache.
        //  - sha256_password: inside TLS the password with its zero as the
        //    first packet; without TLS 1 asks for the key, then as above.
        //  - an empty password: an empty packet (or a single zero).
        // A client whose login names another plugin is switched to the
        // account's, with the greeting's scramble. Once in, as AcceptLogin.
        Mysql8Login,
    };
    struct Script {
        Answer answer = Answer::Hangup;
        // SwitchPlugin: its name; Mysql8Login: the account's plugin
        std::string plugin;
        QByteArray pluginData;  // SwitchPlugin: its first packet
        bool offerTls = false;  // the greeting offers TLS
        // Mysql8Login, caching_sha2_password: the server's cache already
        // holds the password (another client logged in since the server
        // started), so that the proof alone lets the client in.
        bool cachedPassword = false;
        // What the server shows when the client starts TLS.
        const TestCertificate* certificate = &ServerCertificate();
        std::string reportedCharset = "cp1250";  // AcceptLogin
        QByteArray password{};                   // Mysql8Login: the account's
        // Mysql8Login: the plugin the greeting offers first, MySQL 8's
        // default_authentication_plugin.
        std::string greetingPlugin = "caching_sha2_password";
    };

    explicit FakeServer(Script script);
    ~FakeServer();  // Finish
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    unsigned short Port() const { return port_; }

    // Stops taking connections and waits until the last one has ended
    // (a client that stays silent is given up after a few seconds).
    void Finish();

    // After Finish: every byte the clients sent, connections one after the
    // other.
    QByteArray Received() const;
    // After Finish: the connections accepted, and the payload of each
    // connection's first packet.
    int Connections() const;
    QList<QByteArray> FirstPackets() const;
    // After Finish: what the clients sent inside TLS, unencrypted.
    QByteArray ReceivedInsideTls() const;
    // After Finish: each text a client sent encrypted with the server's
    // RSA key, decrypted and freed of the scramble (terminating zero
    // included).
    QList<QByteArray> DecryptedWithKey() const;
    // After Finish: every packet the clients sent after the request for
    // another plugin.
    QList<QByteArray> PluginAnswers() const;
    // After Finish: the statements the clients sent once let in.
    QList<QByteArray> Statements() const;
    // After Finish, Mysql8Login: how each login went, in order: "fast"
    // (the proof, from the cache), "tls" and "rsa" (the full
    // authentication inside TLS or under the key), "empty", or "denied".
    QStringList Logins() const;

private:
    void Serve();
    void Talk(const TcpSocket& client);
    void RecordLogin(const QString& how);

    Script script_;
    TcpSocket listener_;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    QByteArray received_;
    QList<QByteArray> firstPackets_;
    QByteArray insideTls_;
    QList<QByteArray> decrypted_;
    QList<QByteArray> pluginAnswers_;
    QList<QByteArray> statements_;
    QStringList logins_;
    bool cacheHoldsPassword_ = false;  // Mysql8Login
};

}  // namespace harvoln::test
