#pragma once
// The terminal, the one platform seam of the command line: whether a stream
// is a terminal, writing text to it, reading a secret without echo, and
// Ctrl-C.
// Each platform's calls are in a file of their own (ConsolePosix.cpp,
// ConsoleWindows.cpp).
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harvoln::console {

bool IsTerminal(std::FILE* stream);

// The program's arguments after its name, as UTF-8: Windows hands main()
// its arguments in the ANSI code page, which cannot hold every character.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The width in columns of the terminal a stream writes to; 0 when unknown.
int TerminalColumns(std::FILE* stream);

// Lets the terminal show UTF-8 written through the C library (a Windows
// console needs telling; harvoln-merge writes through Write instead).
void UseUtf8Output();

// Writes UTF-8 text: to a console as the console's own characters (a
// Windows console, UTF-16, whatever its code page), to a file or a pipe as
// the bytes given.
void Write(std::FILE* stream, std::string_view utf8);

// Reads one line from the terminal without showing it, as UTF-8 (whatever
// the console's code page); nothing when standard input is no terminal or is
// closed.
std::optional<std::string> ReadSecretLine();

// From now on Ctrl-C and SIGTERM (Ctrl-Break on Windows) no longer end the
// program: each calls onSignal with the signal's number, on a thread of its
// own. Call before any other thread starts, so that none of them gets the
// signals instead.
void WatchInterrupts(std::function<void(int)> onSignal);

}  // namespace harvoln::console
