/*
 * Relays bytes between a client and a server, with one thread for each accepted connection. The
 * acceptor thread polls the listener and hands a client to Pump, which passes the server's bytes
 * on unparsed but splits the client's into whole MySQL packets to recognise a COMMIT. The pumps
 * share cut_done_: once one of them has set it, a COMMIT on another connection is an ordinary
 * packet. Both loops wait with a timeout so that they notice stop_, which the destructor relies on
 * to join them.
 */
#include "TcpRelay.h"

#include <stdexcept>

namespace harvoln::mergetest {

using test::TcpSocket;

TcpRelay::TcpRelay(std::string host, std::uint16_t port, Cut cut)
    : host_(std::move(host)), port_(port), cut_(cut), listener_(TcpSocket::Listen(8))
{
    listenPort_ = listener_.LocalPort();
    // Started in the body, not in the initializer list: mutex_ and pumps_ are declared after
    // acceptor_, and the loop must not touch them before they are constructed.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

TcpRelay::~TcpRelay()
{
    stop_ = true;
    // The acceptor polls the listener: it is closed once nothing waits on it.
    acceptor_.join();
    listener_.Close();
    // With the acceptor joined, no pump can be added any more. Pump does not take this mutex, so
    // joining under it cannot deadlock.
    std::lock_guard lock(mutex_);
    for (std::thread& pump : pumps_)
        pump.join();
}

void TcpRelay::AcceptLoop()
{
    while (!stop_) {
        if (!listener_.WaitReadable(100))
            continue;
        TcpSocket client = listener_.Accept();
        if (!client.Valid())
            continue;
        if (cut_done_ && refuseAfterCut_)
            continue;  // closed as it goes
        std::lock_guard lock(mutex_);
        // The thread owns the socket; the lambda is mutable because it moves its captured socket
        // on into Pump.
        pumps_.emplace_back([this, client = std::move(client)]() mutable { Pump(std::move(client)); });
    }
}

void TcpRelay::Pump(TcpSocket client)
{
    const TcpSocket server = TcpSocket::Connect(host_, port_);
    if (!server.Valid())
        return;
    std::string fromClient;  // bytes of a packet not yet whole
    char buffer[65536];
    bool open = true;
    while (open && !stop_) {
        const TcpSocket::Readable readable = TcpSocket::WaitReadable(client, server, 100);
        if (readable.second) {
            const std::ptrdiff_t got = server.Receive(buffer, sizeof buffer);
            if (got <= 0 || !client.SendAll(buffer, static_cast<std::size_t>(got)))
                break;
        }
        if (!readable.first)
            continue;
        const std::ptrdiff_t got = client.Receive(buffer, sizeof buffer);
        if (got <= 0)
            break;
        fromClient.append(buffer, static_cast<std::size_t>(got));
        // Whole packets only: three bytes of length, one of sequence.
        while (fromClient.size() >= 4) {
            // Lowest byte first: 7, 0, 0 gives a length of 7, so the packet takes 11 bytes with
            // its header. Without the casts a byte above 127 could turn negative where char is
            // signed and spoil the sum.
            const std::size_t length = static_cast<unsigned char>(fromClient[0])
                                       | static_cast<unsigned char>(fromClient[1]) << 8
                                       | static_cast<unsigned char>(fromClient[2]) << 16;
            if (fromClient.size() < 4 + length)
                break;
            const std::string packet = fromClient.substr(0, 4 + length);
            fromClient.erase(0, 4 + length);
            // The payload must be the query command byte and exactly COMMIT: seven bytes, in
            // capitals, nothing after them.
            const bool commit = !cut_done_
                                && packet.compare(4, std::string::npos,
                                                  "\x03"
                                                  "COMMIT")
                                       == 0;
            if (commit && cut_ == Cut::BeforeCommit) {
                // Set before the shutdown at the end, so a client that reconnects on losing its
                // connection already meets the refusal.
                cut_done_ = true;
                open = false;
                break;
            }
            if (commit && beforeCommit_)
                beforeCommit_();
            // A failed send ends the connection without setting cut_done_, so a COMMIT on a later
            // connection can still be cut.
            if (!server.SendAll(packet.data(), packet.size())) {
                open = false;
                break;
            }
            if (commit && afterCommitSent_)
                afterCommitSent_();
            if (commit && cut_ == Cut::AfterCommitSent) {
                cut_done_ = true;
                open = false;
                break;
            }
            if (commit) {
                // The server's answer proves it committed; the client never
                // gets it.
                if (server.WaitReadable(10000))
                    (void)server.Receive(buffer, sizeof buffer);
                cut_done_ = true;
                open = false;
                break;
            }
        }
    }
    client.Shutdown();
}

}  // namespace harvoln::mergetest
