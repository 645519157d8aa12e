// harvoln-merge in a Windows console, read from the console's screen as the
// operator sees it, not through a pipe: the Polish letters of the prompt
// and the log, and a Polish password typed at the prompt.
#include "MergeToolFixture.h"

#include <QDir>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace harvoln::tooltest {
namespace {

// The program in a console of its own, without a window (Wine: a console
// without a display), which the test shares once the program runs: the
// console stays while the test holds it, after the program has ended.
class ConsoleRun {
public:
    explicit ConsoleRun(const QStringList& arguments)
    {
        ::FreeConsole();
        QString line = QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(QStringLiteral(HARVOLN_MERGE_TOOL)));
        for (const QString& argument : arguments)
            line += QStringLiteral(" \"%1\"").arg(argument);
        std::wstring command = line.toStdWString();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                    nullptr, &startup, &process_);
        if (!started_)
            return;
        // The console is there once the program has started.
        for (int i = 0; i < 500 && !attached_; ++i) {
            attached_ = ::AttachConsole(process_.dwProcessId) != 0;
            if (!attached_)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!attached_)
            return;
        output_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
        input_ = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        // Room for the whole run, none of it scrolled away.
        ::SetConsoleScreenBufferSize(output_, COORD{100, 2000});
    }

    ~ConsoleRun()
    {
        if (started_ && ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
            ::TerminateProcess(process_.hProcess, 99);
        for (HANDLE handle : {output_, input_})
            if (handle != INVALID_HANDLE_VALUE)
                ::CloseHandle(handle);
        if (attached_)
            ::FreeConsole();
        if (started_) {
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
        }
    }

    ConsoleRun(const ConsoleRun&) = delete;
    ConsoleRun& operator=(const ConsoleRun&) = delete;

    bool Attached() const { return attached_ && output_ != INVALID_HANDLE_VALUE && input_ != INVALID_HANDLE_VALUE; }

    // The characters on the console's screen, each row's blanks at its end
    // dropped.
    QString Screen() const
    {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!::GetConsoleScreenBufferInfo(output_, &info))
            return QString();
        QString screen;
        std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD read = 0;
            if (!::ReadConsoleOutputCharacterW(output_, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read))
                break;
            QString text = QString::fromWCharArray(row.data(), static_cast<qsizetype>(read));
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            screen += text + QLatin1Char('\n');
        }
        return screen;
    }

    // The screen once it shows `text`, or as it is after 30 s.
    QString WaitFor(const QString& text) const
    {
        QString screen;
        for (int i = 0; i < 600; ++i) {
            screen = Screen();
            if (screen.contains(text))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return screen;
    }

    // Keys typed into the console, as the keyboard gives them.
    bool Type(const QString& text) const
    {
        std::vector<INPUT_RECORD> keys;
        for (const QChar c : text) {
            for (const BOOL down : {TRUE, FALSE}) {
                INPUT_RECORD key{};
                key.EventType = KEY_EVENT;
                key.Event.KeyEvent.bKeyDown = down;
                key.Event.KeyEvent.wRepeatCount = 1;
                key.Event.KeyEvent.wVirtualKeyCode = c == QLatin1Char('\r') ? VK_RETURN : 0;
                key.Event.KeyEvent.uChar.UnicodeChar = c.unicode();
                keys.push_back(key);
            }
        }
        DWORD written = 0;
        return ::WriteConsoleInputW(input_, keys.data(), static_cast<DWORD>(keys.size()), &written) != 0
               && written == keys.size();
    }

    // The exit code, or -1 when the program has not ended within 2 minutes.
    int Wait() const
    {
        DWORD code = 0;
        if (::WaitForSingleObject(process_.hProcess, 120000) != WAIT_OBJECT_0
            || !::GetExitCodeProcess(process_.hProcess, &code))
            return -1;
        return static_cast<int>(code);
    }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
    bool attached_ = false;
    HANDLE output_ = INVALID_HANDLE_VALUE;
    HANDLE input_ = INVALID_HANDLE_VALUE;
};

TEST_F(MergeToolTest, ConsoleShowsPolishAndTakesAPolishPassword)
{
    const QString password = QStringLiteral("Hasło-żółć7");
    const std::string user = test::UniqueDatabaseName("hc_u");
    db().Exec("CREATE USER " + db().Quote(user) + "@'%' IDENTIFIED BY " + db().Quote(password.toStdString()));
    db().Exec("GRANT ALL ON *.* TO " + db().Quote(user) + "@'%'");
    QStringList arguments = QStringList{QStringLiteral("--no-defaults")} + Connection(target_)
                            << QStringLiteral("-p") << QStringLiteral("--dry-run");
    arguments[arguments.indexOf(QStringLiteral("--user")) + 1] = QString::fromStdString(user);

    int exitCode = -1;
    QString prompt;
    QString screen;
    {
        ConsoleRun run(arguments);
        if (run.Attached()) {
            // (The screen's rows without the blanks at their ends.)
            prompt = run.WaitFor(QStringLiteral("Hasło:"));
            if (prompt.contains(QStringLiteral("Hasło:")) && run.Type(password + QLatin1Char('\r'))) {
                exitCode = run.Wait();
                screen = run.Screen();
            }
        }
    }
    db().Exec("DROP USER " + db().Quote(user) + "@'%'");

    ASSERT_TRUE(prompt.contains(QStringLiteral("Hasło:"))) << prompt.toStdString();
    EXPECT_EQ(exitCode, 0) << screen.toStdString();
    EXPECT_TRUE(screen.contains(QStringLiteral("\nPodłączenie do żródlowej OK\n"))) << screen.toStdString();
    EXPECT_TRUE(screen.contains(QStringLiteral("Podsumowanie próby (nic nie zostało zapisane), wiersze do dopisania:")))
        << screen.toStdString();
    EXPECT_FALSE(screen.contains(password)) << screen.toStdString();
}

}  // namespace
}  // namespace harvoln::tooltest
