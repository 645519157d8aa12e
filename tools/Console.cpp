#include "Console.h"

#include <csignal>
#include <iostream>
#include <iterator>
#include <thread>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace harvoln::console {

#ifndef _WIN32
namespace {

// The terminal's settings before the echo went off, for a signal that ends
// the program while the prompt waits: the shell would be left without
// echo.
termios savedTerminal{};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreTerminalAndDie(int signal)
{
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    // Ends the program as the signal would have, now that the terminal is
    // as it was.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Restores the terminal on every way out of the prompt, the signals that
// end the program included.
class EchoOff {
public:
    EchoOff()
    {
        if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
            return;
        active_ = true;
        struct sigaction restore {};
        restore.sa_handler = RestoreTerminalAndDie;
        sigemptyset(&restore.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &restore, &former_[i]);
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        if (!active_)
            return;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &former_[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool active_ = false;
    struct sigaction former_[std::size(kEndingSignals)]{};
};

}  // namespace
#endif

bool IsTerminal(std::FILE* stream)
{
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return ::isatty(::fileno(stream)) != 0;
#endif
}

int TerminalColumns(std::FILE* stream)
{
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (!GetConsoleScreenBufferInfo(handle, &screen))
        return 0;
    return screen.srWindow.Right - screen.srWindow.Left + 1;
#else
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
#endif
}

void UseUtf8Output()
{
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
}

std::optional<std::string> ReadSecretLine()
{
    if (!IsTerminal(stdin))
        return std::nullopt;
    std::string line;
#ifdef _WIN32
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    SetConsoleMode(input, mode);
#else
    bool read = false;
    {
        const EchoOff echoOff;
        read = static_cast<bool>(std::getline(std::cin, line));
    }
#endif
    std::fputs("\n", stderr);  // the Enter that was not echoed
    if (!read)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

#ifdef _WIN32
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
#endif

void WatchInterrupts(std::function<void(int)> onSignal)
{
#ifdef _WIN32
    // The handler runs on a thread the system starts for it; TRUE keeps
    // the program alive to roll back.
    interruptHandler = std::move(onSignal);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    // Blocked here they wait for sigwait, and so they do in every thread
    // started later, which inherits the mask.
    ::pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
    std::thread([interrupts, onSignal = std::move(onSignal)] {
        for (;;) {
            int signal = 0;
            if (::sigwait(&interrupts, &signal) == 0)
                onSignal(signal);
        }
    }).detach();
#endif
}

}  // namespace harvoln::console
