/*
 * Captures a standard stream by swapping descriptors: the constructor keeps a duplicate of the
 * original and puts a temporary file in its place; Stop() swaps back and reads the file.
 */
#include "support/CapturedOutput.h"

#include <stdexcept>

namespace harvoln::test {

CapturedOutput::CapturedOutput(Stream stream) : fd_(Descriptor(stream))
{
    std::fflush(nullptr);
    file_ = TemporaryFile();
    if (!file_)
        throw std::runtime_error("no temporary file for the captured output");
    saved_ = Duplicate(fd_);
    if (saved_ < 0 || !Replace(fd_, DescriptorOf(file_))) {
        // The destructor does not run after a throwing constructor, so cleanup happens here.
        if (saved_ >= 0)
            CloseDescriptor(saved_);
        std::fclose(file_);
        throw std::runtime_error("cannot capture the output");
    }
}

CapturedOutput::~CapturedOutput()
{
    if (saved_ >= 0)
        Stop();
    std::fclose(file_);
}

QByteArray CapturedOutput::Stop()
{
    if (saved_ < 0)
        return QByteArray();
    // Text still buffered must reach the file before the descriptor is restored.
    std::fflush(nullptr);
    Replace(fd_, saved_);
    CloseDescriptor(saved_);
    saved_ = -1;
    QByteArray text;
    std::rewind(file_);
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file_))
        text.append(buffer, static_cast<qsizetype>(n));
    return text;
}

}  // namespace harvoln::test
