/*
 * Carries out TcpSocket with POSIX calls over IPv4, one descriptor in handle_ per object. Listen()
 * and ClosedPort() start from the same kind of bound socket, Connect() from a fresh one; all three
 * put it into a TcpSocket at once, so a throw or a failure closes it. Poll() serves both forms of
 * WaitReadable(), while Accept(), Receive() and SendAll() go straight to the system. A failed
 * call's -1 equals kInvalid, so results are wrapped unchecked and Valid() tells.
 */
#include "support/TestSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace harvoln::test {
namespace {

int Fd(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A socket bound to a free port of 127.0.0.1, or -1.
int BoundToFreePort()
{
    // SOCK_CLOEXEC keeps the descriptor out of programs a test starts, where a copy would hold the
    // port open.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Port 0 lets bind() choose a free port; LocalPort() asks later which one it was.
    const sockaddr_in address = Loopback(0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// poll() for POLLIN on each, going on after a signal.
bool Poll(pollfd* fds, nfds_t count, int timeoutMs)
{
    int ready = 0;
    do
        ready = ::poll(fds, count, timeoutMs);
    while (ready < 0 && errno == EINTR);
    // A timeout (0) and a failure (-1) both come out as false.
    return ready > 0;
}

}  // namespace

TcpSocket TcpSocket::Listen(int backlog)
{
    TcpSocket listener(BoundToFreePort());
    // Checked from left to right, so listen() and LocalPort() get only a bound socket.
    if (!listener.Valid() || ::listen(Fd(listener.handle_), backlog) != 0 || listener.LocalPort() == 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    return listener;
}

std::uint16_t TcpSocket::ClosedPort()
{
    const TcpSocket bound(BoundToFreePort());
    const std::uint16_t port = bound.Valid() ? bound.LocalPort() : 0;
    if (port == 0)
        throw std::runtime_error("cannot find a closed port");
    return port;
}

TcpSocket TcpSocket::Connect(const std::string& host, std::uint16_t port)
{
    TcpSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = Loopback(port);
    // inet_pton() replaces the address that Loopback() filled in and returns 1 only for a numeric
    // one: a name such as localhost gives 0, and so a socket that is not Valid().
    if (!socket.Valid() || ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1
        || ::connect(Fd(socket.handle_), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        socket.Close();
    return socket;
}

std::uint16_t TcpSocket::LocalPort() const
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(Fd(handle_), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

TcpSocket TcpSocket::Accept() const
{
    return TcpSocket(::accept4(Fd(handle_), nullptr, nullptr, SOCK_CLOEXEC));
}

bool TcpSocket::WaitReadable(int timeoutMs) const
{
    pollfd readable{Fd(handle_), POLLIN, 0};
    return Poll(&readable, 1, timeoutMs);
}

TcpSocket::Readable TcpSocket::WaitReadable(const TcpSocket& first, const TcpSocket& second, int timeoutMs)
{
    pollfd fds[2] = {{Fd(first.handle_), POLLIN, 0}, {Fd(second.handle_), POLLIN, 0}};
    if (!Poll(fds, 2, timeoutMs))
        return {};
    // POLLHUP and POLLERR come without being asked for: a read then says
    // what happened.
    return {fds[0].revents != 0, fds[1].revents != 0};
}

std::ptrdiff_t TcpSocket::Receive(char* buffer, std::size_t size) const
{
    ssize_t got = 0;
    do
        got = ::recv(Fd(handle_), buffer, size, 0);
    while (got < 0 && errno == EINTR);
    return got;
}

bool TcpSocket::SendAll(const char* data, std::size_t size) const
{
    while (size > 0) {
        // A peer gone would raise SIGPIPE and end the test program.
        const ssize_t sent = ::send(Fd(handle_), data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void TcpSocket::Shutdown() const
{
    if (Valid())
        ::shutdown(Fd(handle_), SHUT_RDWR);
}

void TcpSocket::Close()
{
    // handle_ is cleared before the descriptor is closed, so a second Close() or the destructor
    // cannot close a number the system has since given to something else.
    if (Valid())
        ::close(Fd(std::exchange(handle_, kInvalid)));
}

}  // namespace harvoln::test
