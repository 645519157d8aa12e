#include "ConsolePlatform.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace harvoln::console {

namespace {

// The terminal's settings before the echo went off, for a signal that ends
// the program while the prompt waits, or an exit from another thread: the
// shell would be left without echo.
termios savedTerminal{};
volatile std::sig_atomic_t echoIsOff = 0;

// Every signal whose default action ends the process and that can be
// caught, the real-time ones added in EchoOff.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM, SIGPIPE,
                                  SIGABRT, SIGBUS,  SIGFPE,    SIGILL,  SIGSEGV, SIGSYS,   SIGTRAP, SIGXCPU,
                                  SIGXFSZ, SIGPROF, SIGVTALRM, SIGPOLL, SIGPWR,  SIGSTKFLT};

std::vector<int> EndingSignals()
{
    std::vector<int> signals(std::begin(kEndingSignals), std::end(kEndingSignals));
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals.push_back(signal);
    return signals;
}

void RestoreTerminal()
{
    if (echoIsOff)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
}

extern "C" void RestoreTerminalAndDie(int signal)
{
    RestoreTerminal();
    // Ends the program as the signal would have, now that the terminal is
    // as it was.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

extern "C" void RestoreTerminalAtExit()
{
    RestoreTerminal();
}

// Restores the terminal on every way out of the prompt: the signals that
// end the program included, and exit().
class EchoOff {
public:
    EchoOff() : signals_(EndingSignals()), former_(signals_.size())
    {
        if (::tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
            return;
        active_ = true;
        static const bool atExit = std::atexit(RestoreTerminalAtExit) == 0;
        (void)atExit;
        struct sigaction restore {};
        restore.sa_handler = RestoreTerminalAndDie;
        sigemptyset(&restore.sa_mask);
        for (std::size_t i = 0; i < signals_.size(); ++i)
            ::sigaction(signals_[i], &restore, &former_[i]);
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        echoIsOff = 1;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        if (!active_)
            return;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        echoIsOff = 0;
        for (std::size_t i = 0; i < signals_.size(); ++i)
            ::sigaction(signals_[i], &former_[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool active_ = false;
    std::vector<int> signals_;
    std::vector<struct sigaction> former_;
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

void Write(std::FILE* stream, std::string_view utf8)
{
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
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
