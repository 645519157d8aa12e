#pragma once
// A pretend MySQL server on 127.0.0.1 that says just enough of the protocol
// to lead a client through the start of a login, and records every byte the
// client sends. For what the client must never send, or must ask for.
//
//     test::FakeServer server({.answer = test::FakeServer::Answer::SwitchPlugin,
//                              .plugin = "mysql_clear_password"});
//     ... connect to 127.0.0.1:server.Port() ...
//     server.Finish();
//     EXPECT_FALSE(server.Received().contains(password));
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
    };
    struct Script {
        Answer answer = Answer::Hangup;
        std::string plugin;     // SwitchPlugin: its name
        QByteArray pluginData;  // SwitchPlugin: its first packet
        bool offerTls = false;  // the greeting offers TLS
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

private:
    void Serve();
    void Talk(int client);

    Script script_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    QByteArray received_;
    QList<QByteArray> firstPackets_;
};

}  // namespace harvoln::test
