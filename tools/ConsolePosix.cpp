#include "ConsolePlatform.h"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <iterator>
#include <thread>

#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace harvoln::console {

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

bool IsTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) != 0;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
    // UTF-8 as they come, as Qt takes every locale's text here.
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

int TerminalColumns(std::FILE* stream)
{
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

void UseUtf8Output()
{
    // A terminal here takes UTF-8 as it is.
}

bool ReadLineWithoutEcho(std::string& line)
{
    const EchoOff echoOff;
    return static_cast<bool>(std::getline(std::cin, line));
}

void WatchInterrupts(std::function<void(int)> onSignal)
{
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
}

}  // namespace harvoln::console
