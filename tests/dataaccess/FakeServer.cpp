/*
 * Plays the server side of a MySQL login on a loopback socket. The constructor opens the listener
 * and starts a thread in Serve, which hands one client at a time to Talk. Talk sends the greeting,
 * waits for the client's first packet and then answers as the script says. The thread fills
 * received_ and firstPackets_ under mutex_, and the accessors copy them out under the same lock.
 * Finish sets stop_ and joins the thread, after which the records no longer change.
 */
#include "FakeServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>

namespace harvoln::test {
namespace {

// How long the server waits for a client's next bytes before it gives up.
constexpr int kSilenceMs = 10000;

// Capability bits of the greeting.
constexpr quint32 kLongPassword = 1;  // also: "a MySQL server", which keeps MariaDB's extras out
constexpr quint32 kLongFlag = 4;
constexpr quint32 kConnectWithDb = 8;
constexpr quint32 kProtocol41 = 512;
constexpr quint32 kSsl = 2048;
constexpr quint32 kTransactions = 8192;
constexpr quint32 kSecureConnection = 32768;
constexpr quint32 kMultiResults = 1u << 17;
constexpr quint32 kPluginAuth = 1u << 19;
constexpr quint32 kPluginAuthLenencData = 1u << 21;

// Writes the lowest byte first, so 1045 (0x0415) in two bytes becomes 15 04. At most four bytes
// make sense for a 32-bit value.
void AppendLittleEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Puts the protocol's four-byte header, a three-byte length and the sequence number, before the
// payload. A partial send counts as failure. MSG_NOSIGNAL turns a client that has gone away into a
// false result; without it, SIGPIPE could end the whole test program.
bool SendPacket(int socket, quint8 sequence, const QByteArray& payload)
{
    QByteArray packet;
    AppendLittleEndian(packet, static_cast<quint32>(payload.size()), 3);
    packet.append(static_cast<char>(sequence));
    packet.append(payload);
    return ::send(socket, packet.constData(), static_cast<size_t>(packet.size()), MSG_NOSIGNAL) == packet.size();
}

// Protocol version 10, as MariaDB and MySQL greet, offering native password
// authentication.
QByteArray Greeting(bool offerTls)
{
    const quint32 capabilities = kLongPassword | kLongFlag | kConnectWithDb | kProtocol41 | kTransactions
                                 | kSecureConnection | kMultiResults | kPluginAuth | kPluginAuthLenencData
                                 | (offerTls ? kSsl : 0);
    QByteArray greeting;
    greeting.append('\x0a');
    greeting.append("5.5.5-10.11.0-MariaDB-fake", 27);  // with its terminating zero
    AppendLittleEndian(greeting, 42, 4);                // connection id
    greeting.append("abcdefgh", 8);                     // first part of the scramble
    greeting.append('\0');
    // The capability mask travels in two halves: the low 16 bits here and the high 16 bits after
    // the status field. kPluginAuth, bit 19, therefore arrives as bit 3 of the second half.
    AppendLittleEndian(greeting, capabilities & 0xFFFF, 2);
    greeting.append('\x08');             // latin1
    AppendLittleEndian(greeting, 2, 2);  // autocommit
    AppendLittleEndian(greeting, capabilities >> 16, 2);
    // 8 bytes sent above, 12 below and the terminating zero make 21.
    greeting.append(static_cast<char>(21));  // scramble length with its zero
    greeting.append(QByteArray(10, '\0'));
    greeting.append("ijklmnopqrst", 13);  // second part, with its zero
    greeting.append("mysql_native_password", 22);
    return greeting;
}

// An error packet: the marker 0xff, the error number, then "#" with the five-character SQL state
// and the text. The text needs no terminator because the packet length ends it.
QByteArray AccessDenied()
{
    QByteArray error;
    error.append('\xff');
    AppendLittleEndian(error, 1045, 2);
    error.append("#28000Access denied for user (fake server)");
    return error;
}

}  // namespace

FakeServer::FakeServer(Script script) : script_(std::move(script))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0)
        throw std::runtime_error("fake server: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so tests running side by side do not collide;
    // getsockname below reads back which it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // The destructor does not run when a constructor throws, so a failure here has to close the
    // socket itself.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error("fake server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, when the socket is listening and all members are built, since the thread uses
    // the mutex and the records declared after thread_.
    thread_ = std::thread([this] { Serve(); });
}

FakeServer::~FakeServer()
{
    Finish();
}

// Can be called again, as the destructor does after an explicit call: the join and the close are
// each skipped once done. The thread is joined before the listener is closed because Serve still
// polls and accepts on it.
void FakeServer::Finish()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        ::close(listener_);
    listener_ = -1;
}

QByteArray FakeServer::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

int FakeServer::Connections() const
{
    std::lock_guard lock(mutex_);
    // Talk adds one entry for each connection it has greeted, an empty one if the client sent no
    // whole packet, so the list length serves as the count.
    return static_cast<int>(firstPackets_.size());
}

QList<QByteArray> FakeServer::FirstPackets() const
{
    std::lock_guard lock(mutex_);
    return firstPackets_;
}

void FakeServer::Serve()
{
    while (!stop_) {
        pollfd waiting{listener_, POLLIN, 0};
        // Wakes every 50 ms to look at stop_; a blocking accept would keep Finish waiting for a
        // client that may not come.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            continue;
        Talk(client);
        ::close(client);
    }
}

void FakeServer::Talk(int client)
{
    // Bytes of this connection not yet cut into packets.
    QByteArray pending;
    // The next packet's sequence number and payload; nothing when the
    // client closed or fell silent.
    const auto readPacket = [&]() -> std::optional<std::pair<quint8, QByteArray>> {
        for (;;) {
            // TCP keeps no packet borders: a read may bring half a packet or several. Bytes stay
            // in pending until the header and the full length are there. With 02 00 00 01 and two
            // payload bytes, 6 bytes are removed and the rest waits for the next call.
            if (pending.size() >= 4) {
                const int length = static_cast<quint8>(pending[0]) | (static_cast<quint8>(pending[1]) << 8)
                                   | (static_cast<quint8>(pending[2]) << 16);
                if (pending.size() >= 4 + length) {
                    const auto sequence = static_cast<quint8>(pending[3]);
                    QByteArray payload = pending.mid(4, length);
                    pending.remove(0, 4 + length);
                    return std::make_pair(sequence, payload);
                }
            }
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, kSilenceMs) <= 0)
                return std::nullopt;
            char buffer[4096];
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return std::nullopt;
            {
                // Recorded raw, headers included, before any cutting into packets, so even bytes
                // that do not complete a packet show up in Received().
                std::lock_guard lock(mutex_);
                received_.append(buffer, got);
            }
            pending.append(buffer, got);
        }
    };

    if (!SendPacket(client, 0, Greeting(script_.offerTls)))
        return;
    const auto first = readPacket();
    {
        std::lock_guard lock(mutex_);
        firstPackets_.append(first ? first->second : QByteArray());
    }
    if (!first)
        return;
    // A reply carries the client's sequence number plus one: a login numbered 1 is answered with
    // 2.
    quint8 sequence = first->first + 1;
    switch (script_.answer) {
        case Answer::SwitchPlugin: {
            // The switch request is 0xfe, the plugin name with its zero (hence size() + 1 from
            // c_str()), and then the plugin's first data.
            QByteArray request("\xfe");
            request.append(script_.plugin.c_str(), static_cast<qsizetype>(script_.plugin.size() + 1));
            request.append(script_.pluginData);
            if (!SendPacket(client, sequence, request))
                return;
            // Whatever the client answers is recorded; it never gets in.
            while (const auto next = readPacket())
                SendPacket(client, next->first + 1, AccessDenied());
            return;
        }
        case Answer::DenyAccess:
            SendPacket(client, sequence, AccessDenied());
            // Keeps reading after the refusal until the client closes or falls silent, so that
            // whatever it still sends is recorded.
            while (readPacket()) {
            }
            return;
        case Answer::Hangup:
            return;
    }
}

}  // namespace harvoln::test
