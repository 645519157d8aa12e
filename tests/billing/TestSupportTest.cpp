// What the tests build on where the systems differ: the sockets of the
// pretend servers and relays, and the capture of standard output and error.
#include "support/CapturedOutput.h"
#include "support/TestSocket.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

using harvoln::test::CapturedOutput;
using harvoln::test::TcpSocket;

// A connection of 127.0.0.1 with both of its ends.
struct Connection {
    TcpSocket listener = TcpSocket::Listen(1);
    TcpSocket client = TcpSocket::Connect("127.0.0.1", listener.LocalPort());
    TcpSocket server = listener.WaitReadable(5000) ? listener.Accept() : TcpSocket();
};

// Reads until `size` bytes came, the other side ended or 10 s passed.
std::string ReceiveUpTo(const TcpSocket& socket, std::size_t size)
{
    std::string got;
    char buffer[65536];
    while (got.size() < size && socket.WaitReadable(10000)) {
        const std::ptrdiff_t n = socket.Receive(buffer, std::min(sizeof buffer, size - got.size()));
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

TEST(TestSocket, CarriesBytesBothWaysAndTellsTheEnd)
{
    Connection connection;
    ASSERT_TRUE(connection.client.Valid());
    ASSERT_TRUE(connection.server.Valid());
    EXPECT_NE(connection.listener.LocalPort(), 0);

    ASSERT_TRUE(connection.client.SendAll("hello", 5));
    EXPECT_EQ(ReceiveUpTo(connection.server, 5), "hello");
    // More than any socket buffer takes at once: sent in parts, read on the
    // other side meanwhile.
    const std::string big(8 << 20, 'x');
    std::string received;
    std::thread reader([&] { received = ReceiveUpTo(connection.client, big.size()); });
    EXPECT_TRUE(connection.server.SendAll(big.data(), big.size()));
    reader.join();
    EXPECT_EQ(received.size(), big.size());
    EXPECT_EQ(received, big);

    connection.server.Close();
    ASSERT_TRUE(connection.client.WaitReadable(5000));
    char byte = 0;
    EXPECT_EQ(connection.client.Receive(&byte, 1), 0);
}

TEST(TestSocket, WaitsOutItsTimeWhenNothingComesAndNamesWhichOfTwoHasBytes)
{
    Connection first;
    Connection second;
    ASSERT_TRUE(first.server.Valid());
    ASSERT_TRUE(second.server.Valid());
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(first.server.WaitReadable(200));
    EXPECT_GE(timer.elapsed(), 150);
    const TcpSocket::Readable none = TcpSocket::WaitReadable(first.server, second.server, 100);
    EXPECT_FALSE(none.first || none.second);

    ASSERT_TRUE(second.client.SendAll("x", 1));
    const TcpSocket::Readable one = TcpSocket::WaitReadable(first.server, second.server, 5000);
    EXPECT_FALSE(one.first);
    EXPECT_TRUE(one.second);
}

TEST(TestSocket, SendingToAGonePeerFailsAndTheProgramLivesOn)
{
    Connection connection;
    ASSERT_TRUE(connection.server.Valid());
    connection.server.Close();
    // The first bytes may still be taken; the peer's reset fails a later
    // send, which on POSIX would raise SIGPIPE.
    const std::string chunk(65536, 'x');
    bool failed = false;
    for (int i = 0; i < 200 && !failed; ++i) {
        failed = !connection.client.SendAll(chunk.data(), chunk.size());
        if (!failed)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(failed);
}

TEST(TestSocket, ClosedPortRefusesAConnection)
{
    const std::uint16_t port = TcpSocket::ClosedPort();
    EXPECT_NE(port, 0);
    EXPECT_FALSE(TcpSocket::Connect("127.0.0.1", port).Valid());
}

// Writes `text` in each way a program or a library prints.
void PrintEveryWay(CapturedOutput::Stream stream, const std::string& text)
{
    const bool output = stream == CapturedOutput::Stream::Output;
    std::fputs((text + " stdio\n").c_str(), output ? stdout : stderr);
    (output ? std::cout : std::cerr) << text << " iostream" << std::endl;
    // The descriptor itself, past any buffer of the C library.
    QFile descriptor;
    if (descriptor.open(output ? 1 : 2, QIODevice::WriteOnly | QIODevice::Unbuffered))
        descriptor.write(QByteArray::fromStdString(text + " descriptor\n"));
}

TEST(CapturedOutput, TakesWhatIsPrintedEveryWayAndPutsTheStreamBack)
{
    for (const CapturedOutput::Stream stream : {CapturedOutput::Stream::Output, CapturedOutput::Stream::Error}) {
        SCOPED_TRACE(stream == CapturedOutput::Stream::Output ? "output" : "error");
        QByteArray outer;
        QByteArray inner;
        {
            CapturedOutput outerCapture(stream);
            {
                CapturedOutput innerCapture(stream);
                PrintEveryWay(stream, "inner");
                inner = innerCapture.Stop();
            }
            // The stream is the outer capture's file again.
            PrintEveryWay(stream, "outer");
            outer = outerCapture.Stop();
        }
        for (const char* way : {"stdio", "iostream", "descriptor"}) {
            SCOPED_TRACE(way);
            EXPECT_TRUE(inner.contains(QByteArray("inner ") + way)) << inner.toStdString();
            EXPECT_TRUE(outer.contains(QByteArray("outer ") + way)) << outer.toStdString();
        }
        EXPECT_FALSE(inner.contains("outer")) << inner.toStdString();
        EXPECT_FALSE(outer.contains("inner")) << outer.toStdString();
    }
}

}  // namespace
