#pragma once
// The terminal, the one platform seam of the command line: whether a stream
// is a terminal, UTF-8 output, and reading a secret without echo.
#include <cstdio>
#include <optional>
#include <string>

namespace harvoln::console {

bool IsTerminal(std::FILE* stream);

// Lets the terminal show UTF-8 (a Windows console needs telling).
void UseUtf8Output();

// Reads one line from the terminal without showing it; nothing when
// standard input is no terminal or is closed.
std::optional<std::string> ReadSecretLine();

}  // namespace harvoln::console
