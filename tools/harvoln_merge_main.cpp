// harvoln-merge: the merge of the window on the command line, for a script
// or an SSH session on the database host. The same merge core, set-up,
// refusals and checks; --dry-run runs the whole merge and rolls it back.
//
// The options are the mysql client's (-h, -P, -u, -p, option files); the
// password comes from HARVOLN_PASSWORD, an option file or a prompt without
// echo on a terminal, and from the command line only with a warning.
#include "CommandLine.h"
#include "Console.h"
#include "HelpText.h"
#include "ConsoleMergeView.h"
#include "LogLines.h"
#include "OptionFile.h"
#include "OptionFilePlaces.h"
#include "RunInterrupt.h"
#include "RunReport.h"

#include "dataaccess/Connection.h"
#include "dataaccess/SecretKeeping.h"
#include "sqlhelpers/VisibleText.h"
#include "dataaccess/Exceptions.h"
#include "merge/ConnectionSetup.h"
#include "merge/MergeRun.h"
#include "merge/checks/WrittenRows.h"
#include "merge/RunValues.h"
#include "sqlhelpers/FailureText.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>

namespace {

using namespace harvoln;

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;
// Not 1: a wrapper that retries a failed run must not retry one that may
// have been saved.
constexpr int kOutcomeUnknown = 3;

// Names and messages from the server among the text are shown with their
// control characters as codes.
void Print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = ShowControlCharacters(text).toUtf8();
    console::Write(stream, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// A wrong call: one line that names the mistake, not the whole help.
[[noreturn]] void Usage(const QString& problem)
{
    Print(stderr, QStringLiteral("harvoln-merge: ") + problem + QStringLiteral(" (spróbuj --help)\n"));
    std::exit(kBadUsage);
}

// A call that cannot go on for a reason other than how it is written (a
// report that cannot be written): one line, without the pointer to --help.
[[noreturn]] void Refuse(const QString& problem)
{
    Print(stderr, QStringLiteral("harvoln-merge: ") + problem + QLatin1Char('\n'));
    std::exit(kBadUsage);
}

void Warn(const QString& warning)
{
    Print(stderr, QStringLiteral("harvoln-merge: uwaga: ") + warning + QLatin1Char('\n'));
}

// A password given on the command line: a warning, as the mysql client
// gives, and the argument overwritten, so that a process list made from now
// on shows "x" in its place (where the system lists the arguments from the
// program's memory).
void HidePasswordArgument(const CommandLine& line, int argc, char** argv)
{
    if (!line.password)
        return;
    Warn(
        QStringLiteral("hasło podane w wierszu poleceń mogą odczytać inni użytkownicy tego komputera (lista "
                       "procesów, historia poleceń); bezpieczniej: -p bez hasła, plik opcji albo HARVOLN_PASSWORD"));
    const qsizetype word = line.passwordWord + 1;
    if (word < 1 || word >= argc || line.passwordOffset < 0)
        return;
    for (char* c =
             argv[word] + std::min<std::size_t>(static_cast<std::size_t>(line.passwordOffset), std::strlen(argv[word]));
         *c != '\0'; ++c)
        *c = 'x';
}

// The password: the command line, HARVOLN_PASSWORD, the option file, or
// typed at a prompt; -p alone always asks.
QString Password(const CommandLine& line, const std::optional<QString>& fromFile)
{
    if (line.password)
        return *line.password;
    if (!line.askPassword) {
        if (qEnvironmentVariableIsSet("HARVOLN_PASSWORD"))
            return qEnvironmentVariable("HARVOLN_PASSWORD");
        if (fromFile)
            return *fromFile;
    }
    if (!console::IsTerminal(stdin))
        Usage(line.askPassword
                  ? QStringLiteral("-p pyta o hasło w terminalu, a wejście programu nie jest terminalem")
                  : QStringLiteral("brak hasła: ustaw zmienną HARVOLN_PASSWORD, zapisz je w pliku opcji albo "
                                   "uruchom program w terminalu"));
    console::Write(stderr, "Hasło: ");
    std::fflush(stderr);
    const std::optional<std::string> typed = console::ReadSecretLine();
    if (!typed)
        Usage(QStringLiteral("nie wpisano hasła"));
    return QString::fromStdString(*typed);
}

// One option file's values over those of the files read before it.
void ReadOptionsInto(OptionValues& values, const OptionFilePlace& place)
{
    const OptionFile file = ReadOptionFile(place.path, place.named);
    for (const QString& warning : file.warnings)
        Warn(warning);
    if (!file.problem.isEmpty()) {
        if (place.named)
            Usage(file.problem);
        Warn(file.problem);
    }
    for (auto field : {&OptionValues::host, &OptionValues::port, &OptionValues::user, &OptionValues::password})
        if (file.values.*field)
            values.*field = file.values.*field;
}

// As the mysql client reads them (OptionFilePlaces), a later file winning.
OptionValues ReadOptions(const CommandLine& line)
{
    OptionValues values;
    for (const OptionFilePlace& place :
         OptionFilePlaces(ThisSystemsOptionFileFolders(), line.noDefaults, line.defaultsFile, line.defaultsExtraFile))
        ReadOptionsInto(values, place);
    return values;
}

// The plain cause of a failed login or probe, from the server's error
// number; empty when there is none to tell.
QString LoginFailureCause(const QString& serverMessage)
{
    static const QRegularExpression number(QStringLiteral("^Błąd MySQL (\\d+):"));
    switch (number.match(serverMessage.trimmed()).captured(1).toUInt()) {
        case 1045:
            return QStringLiteral("Zła nazwa użytkownika albo hasło.");
        case 1044:
            return QStringLiteral("Użytkownik nie ma dostępu do tej bazy danych.");
        case 1049:
            return QStringLiteral("Nie ma takiej bazy danych na tym serwerze.");
        case 1146:
            return QStringLiteral("Nie ma takiej bazy danych albo nie ma w niej tabeli Userdb.");
        case 2002:
        case 2003:
        case 2005:
        case 2006:
        case 2013:
            return QStringLiteral("Serwer nie odpowiada pod tym adresem i portem (albo nie działa).");
        default:
            return QString();
    }
}

// The console view, its log and error dialogs also kept as lines for the
// report. A failed login is told once, with its cause in plain words: the
// target's probe after it fails only for want of a connection.
class RecordingView : public MergeView {
public:
    explicit RecordingView(ConsoleMergeView& console) : console_(console) {}

    ConnectionSettings Settings() const override { return console_.Settings(); }
    void LogClear() override
    {
        lines_.clear();
        log_ = LogLines();
        console_.LogClear();
    }
    void LogAddLine(const QString& line) override
    {
        lines_ << log_.AddLine(line);
        console_.LogAddLine(line);
    }
    void LogAppend(const QString& text) override
    {
        lines_ << log_.Append(text);
        console_.LogAppend(text);
    }
    void LogRepaint() override { console_.LogRepaint(); }
    void ProcessEvents() override { console_.ProcessEvents(); }
    void SetMergeButtonEnabled(bool enabled) override { console_.SetMergeButtonEnabled(enabled); }
    void ReportProgress(long long done, long long total) override { console_.ReportProgress(done, total); }
    bool AllowRepeat(const QString& found) override
    {
        const bool allowed = console_.AllowRepeat(found);
        lines_ << (allowed ? QStringLiteral("Uwaga: ") : QStringLiteral("Błąd: ")) + found;
        return allowed;
    }
    using MergeView::ShowErrorDialog;
    void ShowErrorDialog(const QString& text, const FailureDetails& details) override
    {
        QString told = details.message;
        const bool login = text == kSourceFailed || text == kTargetFailed;
        if (login) {
            if (loginFailed_ && (!Dc1 || !Dc1->Connected()))
                return;
            loginFailed_ = true;
            // The server's own line; the statement of a probe says nothing
            // to the operator.
            const QString server = details.serverLine.trimmed();
            const QString cause = LoginFailureCause(server);
            told = cause.isEmpty() ? server : cause + QLatin1Char('\n') + server;
        }
        lines_ << QStringLiteral("Błąd: ") + text;
        for (const QString& line : told.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts))
            lines_ << QStringLiteral("  ") + line;
        console_.ShowErrorDialog(text, FailureDetails{told, details.serverLine});
    }

    // The log's lines, the unfinished last one included.
    QStringList Lines() const
    {
        LogLines rest = log_;
        return lines_ + rest.Finish();
    }

private:
    inline static const QString kSourceFailed = QStringLiteral("Nie mogę się połączyć z bazą danych (żródłową)");
    inline static const QString kTargetFailed = QStringLiteral("Nie mogę się połączyć z bazą danych (docelową)");
    ConsoleMergeView& console_;
    QStringList lines_;
    LogLines log_;
    bool loginFailed_ = false;
};

// The server's version over the run's connection, when it is still there.
QString ServerVersion()
{
    if (!Dc1 || !Dc1->Connected() || !Database)
        return QString();
    try {
        return GetAsString(QStringLiteral("select version()"));
    } catch (...) {
        return QString();
    }
}

QString OutcomeName(RunOutcome outcome)
{
    switch (outcome) {
        case RunOutcome::Saved:
            return QStringLiteral("saved");
        case RunOutcome::DryRun:
            return QStringLiteral("dry-run");
        case RunOutcome::Unknown:
            return QStringLiteral("unknown");
        case RunOutcome::Repeat:
            return QStringLiteral("repeat-refused");
        case RunOutcome::NotSaved:
            break;
    }
    return QStringLiteral("not-saved");
}

// The merges the target held before this run.
QString EarlierMergesText(const std::vector<EarlierMerge>& merges)
{
    if (merges.empty())
        return QStringLiteral("  Wcześniejsze łączenia w bazie docelowej: brak\n");
    QString text = QStringLiteral("  Wcześniejsze łączenia w bazie docelowej (grupy #FUZJA): %1\n").arg(merges.size());
    for (const EarlierMerge& merge : merges)
        text += QStringLiteral("    %1 (GR_INDEX = %2): klientów %3\n")
                    .arg(merge.groupName)
                    .arg(merge.groupKey)
                    .arg(merge.customers);
    return text;
}

// --verify: what the merge of a group wrote, against the source, read in
// one consistent snapshot by a transaction that writes nothing. 0 when
// every table agrees.
int VerifyMerge(MergeView& view, const QString& group, RunRecord& record)
{
    view.LogClear();
    if (!NawiazPolaczenie(view))
        return kFailed;
    try {
        ExecQuery(QStringLiteral("START TRANSACTION READ ONLY, WITH CONSISTENT SNAPSHOT"));
        const MergedRows merge = MergedRowsOfGroup(group);
        const std::vector<TableVerdict> verdicts = CompareMergedRows(merge);
        ExecQuery(QStringLiteral("ROLLBACK"));
        VerificationRecord verification{merge.group, merge.groupName, {}};
        QString text = QStringLiteral("\nSprawdzenie łączenia %1 (GR_INDEX = %2) z bazą źródłową:\n")
                           .arg(merge.groupName)
                           .arg(merge.group);
        QStringList differing;
        for (const TableVerdict& verdict : verdicts) {
            verification.tables.emplace_back(verdict.table, verdict.difference);
            text += QStringLiteral("  %1 %2\n")
                        .arg(verdict.table, -14)
                        .arg(verdict.difference.isEmpty() ? QStringLiteral("zgodne") : verdict.difference);
            if (!verdict.difference.isEmpty())
                differing << verdict.table;
        }
        text += differing.isEmpty()
                    ? QStringLiteral("Wszystkie tabele zgodne.\n")
                    : QStringLiteral("Różnice w tabelach: %1.\n").arg(differing.join(QStringLiteral(", ")));
        Print(stdout, text);
        record.verification = verification;
        record.outcome = differing.isEmpty() ? QStringLiteral("verified") : QStringLiteral("differs");
        return differing.isEmpty() ? 0 : kFailed;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            ExecQuery(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The connection is gone: so is the snapshot.
        }
        record.failure = ExceptionMessage(failure);
        record.outcome = QStringLiteral("not-verified");
        Print(stderr, record.failure + QLatin1Char('\n'));
        return kFailed;
    }
}

void PrintSummary(const RunSummary& summary, bool dryRun)
{
    QString text = dryRun ? QStringLiteral("\nPodsumowanie próby (nic nie zostało zapisane), wiersze do dopisania:\n")
                          : QStringLiteral("\nPodsumowanie, dopisane wiersze:\n");
    for (const TableGrowth& table : summary.tables)
        text += QStringLiteral("  %1 %2 %3\n").arg(table.table, -14).arg(table.what, -28).arg(table.added, 9);
    const auto range = [](const QString& first, const QString& last) {
        return first.isEmpty() ? QStringLiteral("brak nowych") : QStringLiteral("od %1 do %2").arg(first, last);
    };
    text += QStringLiteral("  Numery wpłat: %1\n").arg(range(summary.firstPaymentNumber, summary.lastPaymentNumber));
    text += QStringLiteral("  Numery wezwań do zapłaty: %1\n")
                .arg(range(summary.firstRequestNumber, summary.lastRequestNumber));
    text += QStringLiteral("  OffsetUser = %1\n").arg(summary.OffsetUser);
    text += EarlierMergesText(summary.earlierMerges);
    Print(stdout, text);
}

}  // namespace

int main(int argc, char** argv)
{
    // Before the password is read (environment, option file, prompt).
    KeepSecretsOutOfCrashDumps();
    QStringList words;
    for (const std::string& word : console::Utf8Arguments(argc, argv))
        words << QString::fromStdString(word);
    const Parsed parsed = ParseCommandLine(words);
    if (!parsed.problem.isEmpty())
        Usage(parsed.problem);
    const CommandLine& line = parsed.line;
    HidePasswordArgument(line, argc, argv);
    if (line.version) {
        console::Write(stdout, "harvoln-merge " HARVOLN_VERSION "\n");
        return 0;
    }
    if (line.help) {
        Print(stdout, HelpText(ThisSystemsHelpWords()));
        return 0;
    }
    const OptionValues fromFile = ReadOptions(line);
    if (line.printDefaults) {
        Print(stdout, QStringLiteral("harvoln-merge uruchomiłby się z następującymi argumentami z plików opcji:\n")
                          + DefaultsAsArguments(fromFile) + QLatin1Char('\n'));
        return 0;
    }
    Settled settled = SettleSettings(line, fromFile);
    if (!settled.problem.isEmpty())
        Usage(settled.problem);
    ConnectionSettings& settings = settled.settings;
    settings.password = Password(line, fromFile.password);
    // Static: the signals' thread may still call them while the program
    // ends. The console is told first: its bar stops at once, before the
    // statement in flight is cancelled.
    static RunInterrupt interrupt;
    static std::mutex consoleGuard;
    static ConsoleMergeView* interruptedConsole = nullptr;
    console::WatchInterrupts([](int signal) {
        {
            const std::lock_guard lock(consoleGuard);
            if (interruptedConsole)
                interruptedConsole->Interrupting();
        }
        interrupt.Interrupt(signal);
    });

    RunRecord record;
    record.started = QDateTime::currentDateTimeUtc();
    record.host = settings.server;
    record.port = settings.port;
    record.source = settings.source;
    record.target = settings.target;
    record.user = settings.user;
    record.dryRun = line.dryRun;
    record.outcome = OutcomeName(RunOutcome::Unknown);
    record.exitCode = kOutcomeUnknown;
    // Written once before the run: a report that cannot be written stops
    // the run before it connects, and a run that never ends leaves a
    // record that says so.
    if (line.report) {
        const QString problem = WriteRunReport(*line.report, RunReportJson(record));
        if (!problem.isEmpty())
            Refuse(problem);
    }

    Connection connection(QStringLiteral("Database1"));
    Dc1 = &connection;
    connection.AddObserver(&interrupt);
    ConsoleMergeView console(settings, stdout, stderr, console::IsTerminal(stdout));
    {
        const std::lock_guard lock(consoleGuard);
        interruptedConsole = &console;
    }
    RecordingView view(console);
    RunSummary summary;
    RunOutcome outcome = RunOutcome::NotSaved;
    MergeOptions options;
    options.dryRun = line.dryRun;
    options.summary = &summary;
    options.outcome = &outcome;
    console.SetRepeatAnswer(line.allowRepeat, line.dryRun);

    if (line.verify) {
        const int exitCode = VerifyMerge(view, *line.verify, record);
        console.Finish();
        record.serverVersion = ServerVersion();
        Database = nullptr;
        Dc1 = nullptr;
        if (line.report) {
            record.ended = QDateTime::currentDateTimeUtc();
            record.exitCode = exitCode;
            record.log = view.Lines();
            const QString problem = WriteRunReport(*line.report, RunReportJson(record));
            if (!problem.isEmpty())
                Print(stderr, QStringLiteral("harvoln-merge: ") + problem + QLatin1Char('\n'));
        }
        return exitCode;
    }

    std::exception_ptr failure;
    try {
        RunMerge(view, options);
    } catch (...) {
        failure = std::current_exception();
    }
    console.Finish();
    {
        const std::lock_guard lock(consoleGuard);
        interruptedConsole = nullptr;
    }
    record.serverVersion = ServerVersion();
    Database = nullptr;
    Dc1 = nullptr;

    int exitCode = kFailed;
    if (interrupt.Stopped(outcome)) {
        // Cancelled before anything was saved; the frame rolled back.
        record.failure = QStringLiteral("Przerwano: transakcja wycofana, dane nie zostały zapisane.");
        Print(stderr, record.failure + QLatin1Char('\n'));
        exitCode = interrupt.ExitCode();
    } else if (failure) {
        // A failing batch statement names every value of its rows.
        record.failure = line.verbose ? ExceptionMessage(failure) : BriefFailureText(failure);
        Print(stderr, record.failure + QLatin1Char('\n'));
    } else {
        // A refused run or a failed set-up ends without a failure, as
        // NotSaved; a commit whose answer was lost ends so too, as what the
        // check found.
        switch (outcome) {
            case RunOutcome::Saved:
            case RunOutcome::DryRun:
                PrintSummary(summary, outcome == RunOutcome::DryRun);
                record.summary = summary;
                exitCode = 0;
                break;
            case RunOutcome::Unknown:
                exitCode = kOutcomeUnknown;
                break;
            case RunOutcome::Repeat:
                exitCode = kBadUsage;
                break;
            case RunOutcome::NotSaved:
                break;
        }
    }
    if (line.report) {
        record.ended = QDateTime::currentDateTimeUtc();
        record.outcome = OutcomeName(failure ? RunOutcome::NotSaved : outcome);
        record.exitCode = exitCode;
        record.log = view.Lines();
        const QString problem = WriteRunReport(*line.report, RunReportJson(record));
        if (!problem.isEmpty())
            Print(stderr, QStringLiteral("harvoln-merge: ") + problem + QLatin1Char('\n'));
    }
    return exitCode;
}
