#include "ConsolePlatform.h"

#include <algorithm>
#include <csignal>
#include <cwchar>
#include <iterator>

#include <io.h>
#include <windows.h>

#include <shellapi.h>

namespace harvoln::console {

namespace {

std::function<void(int)> interruptHandler;

std::string Utf8(const wchar_t* text, int length)
{
    if (length == 0)
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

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
    // A console answers for its mode; _isatty also says yes for NUL and
    // other character devices.
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
}

std::vector<std::string> Utf8Arguments(int, char**)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i)
        arguments.push_back(Utf8(wide[i], static_cast<int>(wcslen(wide[i]))));
    LocalFree(wide);
    return arguments;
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

void Write(std::FILE* stream, std::string_view utf8)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (utf8.empty() || !GetConsoleMode(handle, &mode)) {
        std::fwrite(utf8.data(), 1, utf8.size(), stream);
        return;
    }
    // The console's own characters: bytes would be read in its code page
    // (852 or 1250 on a Polish system), and UTF-8 turns into "HasĹ‚o".
    // What the C library still holds for the stream goes first; the
    // status line's codes (erase the line) are the console's to do.
    std::fflush(stream);
    if (!(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING))
        SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        if (!WriteConsoleW(handle, wide.data() + done, part, &written, nullptr) || written == 0)
            return;
        done += written;
    }
}

bool ReadLineWithoutEcho(std::string& line)
{
    // The console's own wide characters: the bytes std::cin would give are
    // in the console's code page (852 on a Polish system), not UTF-8.
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    SetConsoleMode(input, (mode | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::wstring typed;
    bool ended = false;
    while (typed.empty() || typed.back() != L'\n') {
        wchar_t buffer[256];
        DWORD read = 0;
        if (!ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &read, nullptr) || read == 0) {
            ended = typed.empty();
            break;
        }
        typed.append(buffer, read);
    }
    SetConsoleMode(input, mode);
    while (!typed.empty() && (typed.back() == L'\n' || typed.back() == L'\r'))
        typed.pop_back();
    line = Utf8(typed.data(), static_cast<int>(typed.size()));
    return !ended;
}

void WatchInterrupts(std::function<void(int)> onSignal)
{
    // The handler runs on a thread the system starts for it; TRUE keeps
    // the program alive to roll back.
    interruptHandler = std::move(onSignal);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

}  // namespace harvoln::console
