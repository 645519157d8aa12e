/*
 * Reads a secret from a terminal through the platform's echo-free call, dropping a trailing
 * carriage return.
 */
#include "ConsolePlatform.h"

namespace harvoln::console {

std::optional<std::string> ReadSecretLine()
{
    if (!IsTerminal(stdin))
        return std::nullopt;
    std::string line;
    const bool read = ReadLineWithoutEcho(line);
    Write(stderr, "\n");  // the Enter that was not echoed
    if (!read)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // An empty line is an answer too, distinct from nullopt.
    return line;
}

}  // namespace harvoln::console
