// harvoln-merge: the merge of the window on the command line, for a script
// or an SSH session on the database host. The same merge core, set-up,
// refusals and checks; --dry-run runs the whole merge and rolls it back.
//
// The password never comes from the command line: HARVOLN_PASSWORD, an
// option file as the mysql client's, or a prompt without echo on a
// terminal.
#include "CommandLine.h"
#include "Console.h"
#include "ConsoleMergeView.h"
#include "OptionFile.h"
#include "RunInterrupt.h"
#include "RunReport.h"

#include "dataaccess/Connection.h"
#include "dataaccess/SecretKeeping.h"
#include "sqlhelpers/VisibleText.h"
#include "dataaccess/Exceptions.h"
#include "merge/MergeRun.h"
#include "merge/RunValues.h"
#include "sqlhelpers/FailureText.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QDateTime>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

namespace {

using namespace harvoln;

const char* const kUsage =
    "użycie: harvoln-merge --server ADRES [--port PORT] --source BAZA --target BAZA --user NAZWA\n"
    "                     [--ssl-ca PLIK] [--ssl-fingerprint ODCISK] [--defaults-file PLIK]\n"
    "                     [--report PLIK] [--dry-run] [--verbose]\n"
    "\n"
    "Łączy bazę źródłową z docelową na jednym serwerze MySQL/MariaDB, jak przycisk\n"
    "\"Połącz bazę żródłową z docelową\" w oknie programu HARVOLN.\n"
    "\n"
    "  --server ADRES   adres IP serwera\n"
    "  --port PORT      port, od 1 do 65535 (domyślnie 3306)\n"
    "  --source BAZA    baza źródłowa\n"
    "  --target BAZA    baza docelowa (inna niż źródłowa)\n"
    "  --user NAZWA     nazwa użytkownika\n"
    "  --ssl-ca PLIK    sprawdzaj certyfikat serwera: plik PEM urzędu certyfikacji\n"
    "                   (lub sam certyfikat serwera); certyfikat musi nazywać\n"
    "                   serwer tak, jak podano w --server\n"
    "  --ssl-fingerprint ODCISK\n"
    "                   sprawdzaj certyfikat serwera: jego odcisk SHA-1 (40 cyfr\n"
    "                   szesnastkowych, z dwukropkami lub bez)\n"
    "                   Z którąkolwiek z tych opcji serwer bez TLS albo z innym\n"
    "                   certyfikatem zostaje odrzucony przed logowaniem.\n"
    "  --defaults-file PLIK\n"
    "                   plik opcji zamiast ~/.my.cnf (grupy [client] i\n"
    "                   [harvoln-merge]: host, port, user, password)\n"
    "  --report PLIK    zapisz przebieg łączenia do pliku JSON (bez hasła)\n"
    "  --dry-run        próba: całe łączenie w transakcji, potem jej wycofanie;\n"
    "                   pokazuje, co zostałoby dopisane, i niczego nie zapisuje\n"
    "  --verbose        przy błędzie całe polecenie SQL, ze wszystkimi wierszami\n"
    "                   (bez tej opcji: początek polecenia i liczba wierszy)\n"
    "  --help           ten tekst\n"
    "  --version        wersja programu\n"
    "\n"
    "Adres, port i użytkownik z wiersza poleceń, a gdy ich tam nie ma, z pliku opcji.\n"
    "Hasło: ze zmiennej środowiskowej HARVOLN_PASSWORD, a gdy jej nie ma, z pliku\n"
    "opcji (czytelnego tylko dla właściciela: chmod 600), a gdy i tam go nie ma,\n"
    "wpisywane w terminalu (bez wyświetlania). Nigdy w wierszu poleceń.\n"
    "\n"
    "Kod wyjścia: 0 dane zapisane (lub próba się udała), 1 łączenie nie powiodło się\n"
    "i nic nie zapisano, 2 błędne wywołanie, 3 połączenie zerwało się przy\n"
    "zatwierdzaniu i nie wiadomo, czy dane zapisano (nie uruchamiaj ponownie,\n"
    "dopóki nie sprawdzisz, czy w tabeli Grupy bazy docelowej jest grupa łączenia),\n"
    "130 przerwano klawiszami Ctrl-C, 143 przerwano sygnałem SIGTERM (w obu\n"
    "przypadkach transakcja wycofana, nic nie zapisano).\n";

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
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

[[noreturn]] void Usage(const QString& problem)
{
    Print(stderr, QStringLiteral("harvoln-merge: ") + problem + QStringLiteral("\n\n"));
    std::fputs(kUsage, stderr);
    std::exit(kBadUsage);
}

// The password: HARVOLN_PASSWORD, the option file, or typed at a prompt.
QString Password(const std::optional<QString>& fromFile)
{
    if (qEnvironmentVariableIsSet("HARVOLN_PASSWORD"))
        return qEnvironmentVariable("HARVOLN_PASSWORD");
    if (fromFile)
        return *fromFile;
    if (!console::IsTerminal(stdin))
        Usage(
            QStringLiteral("brak hasła: ustaw zmienną HARVOLN_PASSWORD, zapisz je w pliku opcji albo uruchom "
                           "program w terminalu"));
    std::fputs("Hasło: ", stderr);
    std::fflush(stderr);
    const std::optional<std::string> typed = console::ReadSecretLine();
    if (!typed)
        Usage(QStringLiteral("nie wpisano hasła"));
    return QString::fromStdString(*typed);
}

// ~/.my.cnf, or only the file of --defaults-file, which must be there.
OptionValues ReadOptions(const CommandLine& line)
{
    const bool named = line.defaultsFile.has_value();
    const QString path = named ? *line.defaultsFile : UserOptionFilePath();
    if (path.isEmpty())
        return {};
    const OptionFile file = ReadOptionFile(path, named);
    for (const QString& warning : file.warnings)
        Print(stderr, QStringLiteral("harvoln-merge: uwaga: ") + warning + QLatin1Char('\n'));
    if (!file.problem.isEmpty()) {
        if (named)
            Usage(file.problem);
        Print(stderr, QStringLiteral("harvoln-merge: uwaga: ") + file.problem + QLatin1Char('\n'));
    }
    return file.values;
}

// The console view, its log and error dialogs also kept as lines for the
// report.
class RecordingView : public MergeView {
public:
    explicit RecordingView(ConsoleMergeView& console) : console_(console) {}

    ConnectionSettings Settings() const override { return console_.Settings(); }
    void LogClear() override
    {
        lines_.clear();
        pending_.clear();
        console_.LogClear();
    }
    void LogAddLine(const QString& line) override
    {
        Keep((pending_.isEmpty() ? QString() : kLineBreak) + line + kLineBreak);
        console_.LogAddLine(line);
    }
    void LogAppend(const QString& text) override
    {
        Keep(text);
        console_.LogAppend(text);
    }
    void LogRepaint() override { console_.LogRepaint(); }
    void ProcessEvents() override { console_.ProcessEvents(); }
    void SetMergeButtonEnabled(bool enabled) override { console_.SetMergeButtonEnabled(enabled); }
    void ReportProgress(long long done, long long total) override { console_.ReportProgress(done, total); }
    using MergeView::ShowErrorDialog;
    void ShowErrorDialog(const QString& text, const QString& details) override
    {
        lines_ << QStringLiteral("Błąd: ") + text;
        for (const QString& line : details.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines_ << QStringLiteral("  ") + line;
        console_.ShowErrorDialog(text, details);
    }

    // The log's lines, the unfinished last one included.
    QStringList Lines() const { return pending_.isEmpty() ? lines_ : lines_ + QStringList{pending_}; }

private:
    void Keep(const QString& text)
    {
        pending_ += text;
        qsizetype end = 0;
        while ((end = pending_.indexOf(kLineBreak)) >= 0) {
            lines_ << pending_.left(end);
            pending_.remove(0, end + kLineBreak.size());
        }
    }

    inline static const QString kLineBreak = QStringLiteral("\r\n");
    ConsoleMergeView& console_;
    QStringList lines_;
    QString pending_;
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
        case RunOutcome::NotSaved:
            break;
    }
    return QStringLiteral("not-saved");
}

// The merges the target held before this run: a second merge of the same
// source is noticed before it is committed, or at least right after.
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
    text += QStringLiteral(
        "  Uwaga: sprawdź, czy ta sama baza źródłowa nie została już dołączona; drugie łączenie skopiowałoby jej "
        "klientów ponownie.\n");
    return text;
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
    console::UseUtf8Output();
    QStringList words;
    for (const std::string& word : console::Utf8Arguments(argc, argv))
        words << QString::fromStdString(word);
    const Parsed parsed = ParseCommandLine(words);
    if (!parsed.problem.isEmpty())
        Usage(parsed.problem);
    const CommandLine& line = parsed.line;
    if (line.version) {
        std::fputs("harvoln-merge " HARVOLN_VERSION "\n", stdout);
        return 0;
    }
    if (line.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const OptionValues fromFile = ReadOptions(line);
    Settled settled = SettleSettings(line, fromFile);
    if (!settled.problem.isEmpty())
        Usage(settled.problem);
    ConnectionSettings& settings = settled.settings;
    settings.password = Password(fromFile.password);
    // Static: the signals' thread may still call it while the program ends.
    static RunInterrupt interrupt;
    console::WatchInterrupts([](int signal) { interrupt.Interrupt(signal); });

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
            Usage(problem);
    }

    Connection connection(QStringLiteral("Database1"));
    Dc1 = &connection;
    connection.AddObserver(&interrupt);
    ConsoleMergeView console(settings, stdout, stderr, console::IsTerminal(stdout));
    RecordingView view(console);
    RunSummary summary;
    RunOutcome outcome = RunOutcome::NotSaved;
    MergeOptions options;
    options.dryRun = line.dryRun;
    options.summary = &summary;
    options.outcome = &outcome;

    std::exception_ptr failure;
    try {
        RunMerge(view, options);
    } catch (...) {
        failure = std::current_exception();
    }
    console.Finish();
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
        const QString message = ExceptionMessage(failure);
        record.failure = line.verbose ? message : BriefFailureText(message);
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
