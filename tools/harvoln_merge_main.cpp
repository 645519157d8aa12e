// harvoln-merge: the merge of the window on the command line, for a script
// or an SSH session on the database host. The same merge core, set-up,
// refusals and checks; --dry-run runs the whole merge and rolls it back.
//
// The password never comes from the command line: HARVOLN_PASSWORD, or a
// prompt without echo on a terminal.
#include "Console.h"
#include "ConsoleMergeView.h"
#include "RunInterrupt.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"
#include "merge/MergeRun.h"
#include "merge/RunValues.h"
#include "sqlhelpers/FailureText.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

using namespace harvoln;

const char* const kUsage =
    "użycie: harvoln-merge --server ADRES [--port PORT] --source BAZA --target BAZA --user NAZWA\n"
    "                     [--ssl-ca PLIK] [--ssl-fingerprint ODCISK] [--dry-run] [--verbose]\n"
    "\n"
    "Łączy bazę źródłową z docelową na jednym serwerze MySQL/MariaDB, jak przycisk\n"
    "\"Połącz bazę żródłową z docelową\" w oknie programu HARVOLN.\n"
    "\n"
    "  --server ADRES   adres IP serwera\n"
    "  --port PORT      port (domyślnie 3306)\n"
    "  --source BAZA    baza źródłowa\n"
    "  --target BAZA    baza docelowa\n"
    "  --user NAZWA     nazwa użytkownika\n"
    "  --ssl-ca PLIK    sprawdzaj certyfikat serwera: plik PEM urzędu certyfikacji\n"
    "                   (lub sam certyfikat serwera); certyfikat musi nazywać\n"
    "                   serwer tak, jak podano w --server\n"
    "  --ssl-fingerprint ODCISK\n"
    "                   sprawdzaj certyfikat serwera: jego odcisk SHA-1 (40 cyfr\n"
    "                   szesnastkowych, z dwukropkami lub bez)\n"
    "                   Z którąkolwiek z tych opcji serwer bez TLS albo z innym\n"
    "                   certyfikatem zostaje odrzucony przed logowaniem.\n"
    "  --dry-run        próba: całe łączenie w transakcji, potem jej wycofanie;\n"
    "                   pokazuje, co zostałoby dopisane, i niczego nie zapisuje\n"
    "  --verbose        przy błędzie całe polecenie SQL, ze wszystkimi wierszami\n"
    "                   (bez tej opcji: początek polecenia i liczba wierszy)\n"
    "  --help           ten tekst\n"
    "  --version        wersja programu\n"
    "\n"
    "Hasło: ze zmiennej środowiskowej HARVOLN_PASSWORD, a gdy jej nie ma,\n"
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

void Print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

[[noreturn]] void Usage(const QString& problem)
{
    Print(stderr, QStringLiteral("harvoln-merge: ") + problem + QStringLiteral("\n\n"));
    std::fputs(kUsage, stderr);
    std::exit(kBadUsage);
}

struct Arguments {
    ConnectionSettings settings;
    bool dryRun = false;
    bool verbose = false;
};

Arguments Parse(int argc, char** argv)
{
    Arguments arguments;
    arguments.settings.port = QStringLiteral("3306");
    bool server = false, source = false, target = false, user = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (option == "--version") {
            std::fputs("harvoln-merge " HARVOLN_VERSION "\n", stdout);
            std::exit(0);
        }
        if (option == "--dry-run") {
            arguments.dryRun = true;
            continue;
        }
        if (option == "--verbose") {
            arguments.verbose = true;
            continue;
        }
        if (option == "--password" || option.rfind("--password=", 0) == 0)
            Usage(
                QStringLiteral("hasła nie podaje się w wierszu poleceń (widać je na liście procesów); "
                               "ustaw HARVOLN_PASSWORD albo wpisz je, gdy program zapyta"));
        QString* field = nullptr;
        bool* seen = nullptr;
        if (option == "--server") {
            field = &arguments.settings.server;
            seen = &server;
        } else if (option == "--port") {
            field = &arguments.settings.port;
        } else if (option == "--source") {
            field = &arguments.settings.source;
            seen = &source;
        } else if (option == "--target") {
            field = &arguments.settings.target;
            seen = &target;
        } else if (option == "--user") {
            field = &arguments.settings.user;
            seen = &user;
        } else if (option == "--ssl-ca") {
            field = &arguments.settings.sslCa;
        } else if (option == "--ssl-fingerprint") {
            field = &arguments.settings.sslFingerprint;
        } else {
            Usage(QStringLiteral("nieznana opcja %1").arg(QString::fromLocal8Bit(argv[i])));
        }
        if (i + 1 >= argc)
            Usage(QStringLiteral("opcja %1 wymaga wartości").arg(QString::fromLocal8Bit(argv[i])));
        *field = QString::fromLocal8Bit(argv[++i]);
        if (seen)
            *seen = true;
    }
    QStringList missing;
    if (!server)
        missing << QStringLiteral("--server");
    if (!source)
        missing << QStringLiteral("--source");
    if (!target)
        missing << QStringLiteral("--target");
    if (!user)
        missing << QStringLiteral("--user");
    if (!missing.isEmpty())
        Usage(QStringLiteral("brak opcji %1").arg(missing.join(QStringLiteral(", "))));
    return arguments;
}

QString Password()
{
    if (const char* fromEnvironment = std::getenv("HARVOLN_PASSWORD"))
        return QString::fromLocal8Bit(fromEnvironment);
    if (!console::IsTerminal(stdin))
        Usage(QStringLiteral("brak hasła: ustaw zmienną HARVOLN_PASSWORD albo uruchom program w terminalu"));
    std::fputs("Hasło: ", stderr);
    std::fflush(stderr);
    const std::optional<std::string> typed = console::ReadSecretLine();
    if (!typed)
        Usage(QStringLiteral("nie wpisano hasła"));
    return QString::fromLocal8Bit(typed->c_str());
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
    console::UseUtf8Output();
    Arguments arguments = Parse(argc, argv);
    arguments.settings.password = Password();
    // Static: the signals' thread may still call it while the program ends.
    static RunInterrupt interrupt;
    console::WatchInterrupts([](int signal) { interrupt.Interrupt(signal); });

    Connection connection(QStringLiteral("Database1"));
    Dc1 = &connection;
    connection.AddObserver(&interrupt);
    ConsoleMergeView view(arguments.settings, stdout, stderr, console::IsTerminal(stdout));
    RunSummary summary;
    RunOutcome outcome = RunOutcome::NotSaved;
    MergeOptions options;
    options.dryRun = arguments.dryRun;
    options.summary = &summary;
    options.outcome = &outcome;

    std::exception_ptr failure;
    try {
        RunMerge(view, options);
    } catch (...) {
        failure = std::current_exception();
    }
    view.Finish();
    Database = nullptr;
    Dc1 = nullptr;

    if (interrupt.Stopped(outcome)) {
        Print(stderr, QStringLiteral("Przerwano: transakcja wycofana, dane nie zostały zapisane.\n"));
        return interrupt.ExitCode();
    }
    if (failure) {
        // A failing batch statement names every value of its rows.
        const QString message = ExceptionMessage(failure);
        Print(stderr, (arguments.verbose ? message : BriefFailureText(message)) + QLatin1Char('\n'));
        return kFailed;
    }
    // A refused run or a failed set-up ends without a failure, as NotSaved;
    // a commit whose answer was lost ends so too, as what the check found.
    switch (outcome) {
        case RunOutcome::Saved:
        case RunOutcome::DryRun:
            PrintSummary(summary, outcome == RunOutcome::DryRun);
            return 0;
        case RunOutcome::Unknown:
            return kOutcomeUnknown;
        case RunOutcome::NotSaved:
            break;
    }
    return kFailed;
}
