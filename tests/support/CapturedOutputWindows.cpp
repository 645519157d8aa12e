#include "support/CapturedOutput.h"

#include <io.h>
#include <windows.h>

namespace harvoln::test {

int CapturedOutput::Descriptor(Stream stream)
{
    return stream == Stream::Output ? 1 : 2;
}

// A file in the user's temporary folder, deleted once closed ("D"): the C
// library's tmpfile() would want to write into the drive's root.
std::FILE* CapturedOutput::TemporaryFile()
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || ::GetTempFileNameW(folder, L"hvo", 0, name) == 0)
        return nullptr;
    return ::_wfopen(name, L"w+bD");
}

int CapturedOutput::DescriptorOf(std::FILE* file)
{
    return ::_fileno(file);
}

int CapturedOutput::Duplicate(int fd)
{
    return ::_dup(fd);
}

// Onto 1 or 2, the C library also makes the file the process's standard
// handle: what is written with WriteFile lands in it as well.
bool CapturedOutput::Replace(int fd, int with)
{
    return ::_dup2(with, fd) == 0;
}

void CapturedOutput::CloseDescriptor(int fd)
{
    ::_close(fd);
}

}  // namespace harvoln::test
