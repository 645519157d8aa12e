#include "TcpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace harvoln::mergetest {

namespace {

bool SendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

int ConnectTo(const std::string& host, std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TcpRelay::TcpRelay(std::string host, std::uint16_t port, Cut cut) : host_(std::move(host)), port_(port), cut_(cut)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the relay cannot listen");
    listenPort_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

TcpRelay::~TcpRelay()
{
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    acceptor_.join();
    std::lock_guard lock(mutex_);
    for (std::thread& pump : pumps_)
        pump.join();
}

void TcpRelay::AcceptLoop()
{
    while (!stop_) {
        pollfd wait{listener_, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0)
            continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            continue;
        if (cut_done_ && refuseAfterCut_) {
            ::close(client);
            continue;
        }
        std::lock_guard lock(mutex_);
        pumps_.emplace_back([this, client] { Pump(client); });
    }
}

void TcpRelay::Pump(int client)
{
    const int server = ConnectTo(host_, port_);
    if (server < 0) {
        ::close(client);
        return;
    }
    std::string fromClient;  // bytes of a packet not yet whole
    char buffer[65536];
    bool open = true;
    while (open && !stop_) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(fds, 2, 100) <= 0)
            continue;
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::recv(server, buffer, sizeof buffer, 0);
            if (got <= 0 || !SendAll(client, buffer, static_cast<std::size_t>(got)))
                break;
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        fromClient.append(buffer, static_cast<std::size_t>(got));
        // Whole packets only: three bytes of length, one of sequence.
        while (fromClient.size() >= 4) {
            const std::size_t length = static_cast<unsigned char>(fromClient[0])
                                       | static_cast<unsigned char>(fromClient[1]) << 8
                                       | static_cast<unsigned char>(fromClient[2]) << 16;
            if (fromClient.size() < 4 + length)
                break;
            const std::string packet = fromClient.substr(0, 4 + length);
            fromClient.erase(0, 4 + length);
            const bool commit = !cut_done_
                                && packet.compare(4, std::string::npos,
                                                  "\x03"
                                                  "COMMIT")
                                       == 0;
            if (commit && cut_ == Cut::BeforeCommit) {
                cut_done_ = true;
                open = false;
                break;
            }
            if (!SendAll(server, packet.data(), packet.size())) {
                open = false;
                break;
            }
            if (commit) {
                // The server's answer proves it committed; the client never
                // gets it.
                pollfd answer{server, POLLIN, 0};
                if (::poll(&answer, 1, 10000) > 0)
                    (void)::recv(server, buffer, sizeof buffer, 0);
                cut_done_ = true;
                open = false;
                break;
            }
        }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    ::close(server);
}

}  // namespace harvoln::mergetest
