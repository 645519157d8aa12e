#pragma once
// A pretend MySQL server on 127.0.0.1 that says just enough of the protocol
// to lead a client through the start of a login, and records every byte the
// client sends. For what the client must never send, or must ask for.
// Offering TLS, it takes the client's TLS with its certificate and records
// what came inside as well; asked for its RSA key (caching_sha2_password,
// sha256_password), it sends it and records what the client encrypted.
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
    };
    struct Script {
        Answer answer = Answer::Hangup;
        std::string plugin;     // SwitchPlugin: its name
        QByteArray pluginData;  // SwitchPlugin: its first packet
        bool offerTls = false;  // the greeting offers TLS
        // caching_sha2_password: the client's proof of the password is
        // answered by a request for the full authentication (1, 4) rather
        // than by a refusal.
        bool fullAuthentication = false;
        // What the server shows when the client starts TLS.
        const TestCertificate* certificate = &ServerCertificate();
        std::string reportedCharset = "cp1250";  // AcceptLogin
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

private:
    void Serve();
    void Talk(const TcpSocket& client);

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
};

}  // namespace harvoln::test
