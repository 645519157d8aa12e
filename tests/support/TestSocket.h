#pragma once
// TCP on 127.0.0.1 for the pretend servers and relays of the tests, the same
// on every platform. TestSocketPosix.cpp and TestSocketWindows.cpp hold what
// differs (Winsock's start, closesocket, WSAPoll, no SIGPIPE to keep out).
//
//     test::TcpSocket listener = test::TcpSocket::Listen(4);
//     ... listener.LocalPort() ...
//     if (listener.WaitReadable(50))
//         test::TcpSocket client = listener.Accept();
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace harvoln::test {

class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket() { Close(); }
    TcpSocket(TcpSocket&& other) noexcept : handle_(std::exchange(other.handle_, kInvalid)) {}
    TcpSocket& operator=(TcpSocket&& other) noexcept
    {
        if (this != &other) {
            Close();
            handle_ = std::exchange(other.handle_, kInvalid);
        }
        return *this;
    }
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Listening on a port of 127.0.0.1 the system picks; throws when it
    // cannot.
    static TcpSocket Listen(int backlog);
    // A port of 127.0.0.1 that nothing listens on: bound, never listening,
    // and released again. Throws when there is none.
    static std::uint16_t ClosedPort();
    // Connected to host (an IPv4 address) and port; not Valid() when the
    // connection was refused.
    static TcpSocket Connect(const std::string& host, std::uint16_t port);

    bool Valid() const { return handle_ != kInvalid; }
    std::uint16_t LocalPort() const;

    // Not Valid() when no connection came.
    TcpSocket Accept() const;
    // Waits up to timeoutMs for something to read, the other side's end or
    // an error; true when one of those came.
    bool WaitReadable(int timeoutMs) const;
    // The same for two sockets at once.
    struct Readable {
        bool first = false;
        bool second = false;
    };
    static Readable WaitReadable(const TcpSocket& first, const TcpSocket& second, int timeoutMs);
    // At most `size` bytes: how many came, 0 at the other side's end, less
    // than 0 on an error.
    std::ptrdiff_t Receive(char* buffer, std::size_t size) const;
    // Every byte, or false once the connection broke (the process lives on).
    bool SendAll(const char* data, std::size_t size) const;
    // Tells the other side that nothing comes any more, either way.
    void Shutdown() const;
    void Close();

    // For SSL_set_fd, which takes either platform's socket as an int.
    int TlsHandle() const { return static_cast<int>(handle_); }

private:
    // A file descriptor, or a Winsock SOCKET (whose INVALID_SOCKET is -1
    // here too).
    static constexpr std::intptr_t kInvalid = -1;
    explicit TcpSocket(std::intptr_t handle) : handle_(handle) {}

    std::intptr_t handle_ = kInvalid;
};

}  // namespace harvoln::test
