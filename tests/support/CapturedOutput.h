#pragma once
// Everything the program writes to its standard output or error while one
// of these lives, by whatever way it gets there (printf, std::cerr, a
// library's own write), for what must never be printed.
// CapturedOutputPosix.cpp and CapturedOutputWindows.cpp hold each system's
// file descriptor calls.
//
//     test::CapturedOutput err(test::CapturedOutput::Stream::Error);
//     ... run ...
//     EXPECT_FALSE(err.Stop().contains(password));
#include <QByteArray>

#include <cstdio>

namespace harvoln::test {

class CapturedOutput {
public:
    enum class Stream { Output, Error };

    explicit CapturedOutput(Stream stream);
    ~CapturedOutput();  // Stop, unless done
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Puts the stream back; what was written to it meanwhile.
    QByteArray Stop();

private:
    // Each system's own.
    static int Descriptor(Stream stream);
    static std::FILE* TemporaryFile();  // gone once closed
    static int DescriptorOf(std::FILE* file);
    static int Duplicate(int fd);  // less than 0 on failure
    // `fd` becomes a copy of `with`.
    static bool Replace(int fd, int with);
    static void CloseDescriptor(int fd);

    int fd_;
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

}  // namespace harvoln::test
