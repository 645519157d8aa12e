#pragma once
// A TCP relay between the program and the test server on 127.0.0.1 that can
// break the connection around a COMMIT, as a network that fails at the worst
// moment would. It reads the client's MySQL packets (the test server speaks
// without TLS or compression) and acts on the first COMMIT it sees.
#include "support/TestSocket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace harvoln::mergetest {

class TcpRelay {
public:
    enum class Cut {
        AfterCommitAnswer,  // COMMIT reaches the server, its answer never the client
        BeforeCommit,       // COMMIT never reaches the server
        AfterCommitSent,    // COMMIT reaches the server, the client is cut at
                            // once, whatever the server does with it
    };

    // Listens on a free port of 127.0.0.1 and relays to host:port.
    TcpRelay(std::string host, std::uint16_t port, Cut cut);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    std::uint16_t Port() const { return listenPort_; }
    // After the cut, new connections are closed at once.
    void RefuseAfterCut(bool refuse) { refuseAfterCut_ = refuse; }
    bool HasCut() const { return cut_done_; }
    // Run on the relay's thread just before the COMMIT is passed on, and
    // once it has been (before the client is cut). Set before the client
    // connects.
    void BeforeCommit(std::function<void()> action) { beforeCommit_ = std::move(action); }
    void AfterCommitSent(std::function<void()> action) { afterCommitSent_ = std::move(action); }

private:
    void AcceptLoop();
    void Pump(test::TcpSocket client);

    std::string host_;
    std::uint16_t port_;
    Cut cut_;
    test::TcpSocket listener_;
    std::uint16_t listenPort_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> cut_done_{false};
    std::atomic<bool> refuseAfterCut_{false};
    std::function<void()> beforeCommit_;
    std::function<void()> afterCommitSent_;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> pumps_;
};

}  // namespace harvoln::mergetest
