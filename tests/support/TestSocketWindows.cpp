#include "support/TestSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>
#include <stdexcept>

namespace harvoln::test {
namespace {

SOCKET Native(std::intptr_t handle)
{
    return static_cast<SOCKET>(handle);
}

std::intptr_t Handle(SOCKET socket)
{
    // INVALID_SOCKET, all bits set, turns into -1.
    return static_cast<std::intptr_t>(socket);
}

// Winsock answers nothing before WSAStartup; once for the whole program.
void StartWinsock()
{
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        throw std::runtime_error("Winsock did not start");
}

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// A socket bound to a free port of 127.0.0.1, or INVALID_SOCKET. Not
// inherited by the programs a test starts.
SOCKET BoundToFreePort()
{
    StartWinsock();
    const SOCKET socket = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
        return INVALID_SOCKET;
    // Another socket must not take the port over while we hold it.
    BOOL exclusive = TRUE;
    ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    const sockaddr_in address = Loopback(0);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::closesocket(socket);
        return INVALID_SOCKET;
    }
    return socket;
}

}  // namespace

TcpSocket TcpSocket::Listen(int backlog)
{
    TcpSocket listener(Handle(BoundToFreePort()));
    if (!listener.Valid() || ::listen(Native(listener.handle_), backlog) != 0 || listener.LocalPort() == 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    return listener;
}

std::uint16_t TcpSocket::ClosedPort()
{
    const TcpSocket bound(Handle(BoundToFreePort()));
    const std::uint16_t port = bound.Valid() ? bound.LocalPort() : 0;
    if (port == 0)
        throw std::runtime_error("cannot find a closed port");
    return port;
}

TcpSocket TcpSocket::Connect(const std::string& host, std::uint16_t port)
{
    StartWinsock();
    TcpSocket socket(Handle(::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)));
    sockaddr_in address = Loopback(port);
    if (!socket.Valid() || ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1
        || ::connect(Native(socket.handle_), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        socket.Close();
    return socket;
}

std::uint16_t TcpSocket::LocalPort() const
{
    sockaddr_in address{};
    int length = sizeof address;
    if (::getsockname(Native(handle_), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

TcpSocket TcpSocket::Accept() const
{
    // An accepted socket takes its listener's attributes, which were
    // created uninheritable.
    return TcpSocket(Handle(::accept(Native(handle_), nullptr, nullptr)));
}

bool TcpSocket::WaitReadable(int timeoutMs) const
{
    WSAPOLLFD readable{Native(handle_), POLLRDNORM, 0};
    return ::WSAPoll(&readable, 1, timeoutMs) > 0;
}

TcpSocket::Readable TcpSocket::WaitReadable(const TcpSocket& first, const TcpSocket& second, int timeoutMs)
{
    WSAPOLLFD fds[2] = {{Native(first.handle_), POLLRDNORM, 0}, {Native(second.handle_), POLLRDNORM, 0}};
    if (::WSAPoll(fds, 2, timeoutMs) <= 0)
        return {};
    // POLLHUP and POLLERR come without being asked for: a read then says
    // what happened.
    return {fds[0].revents != 0, fds[1].revents != 0};
}

std::ptrdiff_t TcpSocket::Receive(char* buffer, std::size_t size) const
{
    const int wanted = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    return ::recv(Native(handle_), buffer, wanted, 0);
}

bool TcpSocket::SendAll(const char* data, std::size_t size) const
{
    // Winsock raises no signal for a peer that is gone.
    while (size > 0) {
        const int chunk = size > INT_MAX ? INT_MAX : static_cast<int>(size);
        const int sent = ::send(Native(handle_), data, chunk, 0);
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
        ::shutdown(Native(handle_), SD_BOTH);
}

void TcpSocket::Close()
{
    if (Valid())
        ::closesocket(Native(std::exchange(handle_, kInvalid)));
}

}  // namespace harvoln::test
