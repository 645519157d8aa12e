#include "ConsolePlatform.h"

#include <csignal>
#include <iostream>

#include <io.h>
#include <windows.h>

namespace harvoln::console {

namespace {

std::function<void(int)> interruptHandler;

BOOL WINAPI OnConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    interruptHandler(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
    return TRUE;
}

}  // namespace

bool IsTerminal(std::FILE* stream)
{
    return _isatty(_fileno(stream)) != 0;
}

int TerminalColumns(std::FILE* stream)
{
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (!GetConsoleScreenBufferInfo(handle, &screen))
        return 0;
    return screen.srWindow.Right - screen.srWindow.Left + 1;
}

void UseUtf8Output()
{
    SetConsoleOutputCP(CP_UTF8);
}

bool ReadLineWithoutEcho(std::string& line)
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    SetConsoleMode(input, mode);
    return read;
}

void WatchInterrupts(std::function<void(int)> onSignal)
{
    // The handler runs on a thread the system starts for it; TRUE keeps
    // the program alive to roll back.
    interruptHandler = std::move(onSignal);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

}  // namespace harvoln::console
