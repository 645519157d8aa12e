#pragma once
// What each platform's console file (ConsolePosix.cpp, ConsoleWindows.cpp)
// defines besides the functions of Console.h.
#include "Console.h"

#include <string>

namespace harvoln::console {

// Reads one line from the terminal with its echo off, and puts the echo
// back, also when a signal ends the program meanwhile. False when input
// ended.
bool ReadLineWithoutEcho(std::string& line);

}  // namespace harvoln::console
