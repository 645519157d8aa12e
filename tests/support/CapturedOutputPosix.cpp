/*
 * Implements CapturedOutput's descriptor operations with the POSIX calls.
 */
#include "support/CapturedOutput.h"

#include <unistd.h>

namespace harvoln::test {

int CapturedOutput::Descriptor(Stream stream)
{
    return stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

std::FILE* CapturedOutput::TemporaryFile()
{
    return std::tmpfile();
}

int CapturedOutput::DescriptorOf(std::FILE* file)
{
    return ::fileno(file);
}

int CapturedOutput::Duplicate(int fd)
{
    return ::dup(fd);
}

bool CapturedOutput::Replace(int fd, int with)
{
    // dup2 takes the source first, hence the swapped arguments; it closes what `fd` referred to
    // before.
    return ::dup2(with, fd) >= 0;
}

void CapturedOutput::CloseDescriptor(int fd)
{
    ::close(fd);
}

}  // namespace harvoln::test
