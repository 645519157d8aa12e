// harvoln-merge: the merge of the window on the command line, for a script
// or an SSH session on the database host. The same merge core, set-up,
// refusals and checks; --dry-run runs the whole merge and rolls it back.
//
// The password never comes from the command line: HARVOLN_PASSWORD, or a
// prompt without echo on a terminal.
#include "Console.h"
#include "ConsoleMergeView.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"
#include "merge/MergeRun.h"
#include "merge/RunValues.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

using namespace harvoln;

const char* const kUsage =
    "użycie: harvoln-merge --server ADRES [--port PORT] --source BAZA --target BAZA --user NAZWA [--dry-run]\n"
    "\n"
    "Łączy bazę źródłową z docelową na jednym serwerze MySQL/MariaDB, jak przycisk\n"
    "\"Połącz bazę żródłową z docelową\" w oknie programu HARVOLN.\n"
    "\n"
    "  --server ADRES   adres IP serwera\n"
    "  --port PORT      port (domyślnie 3306)\n"
    "  --source BAZA    baza źródłowa\n"
    "  --target BAZA    baza docelowa\n"
    "  --user NAZWA     nazwa użytkownika\n"
    "  --dry-run        próba: całe łączenie w transakcji, potem jej wycofanie;\n"
    "                   pokazuje, co zostałoby dopisane, i niczego nie zapisuje\n"
    "  --help           ten tekst\n"
    "  --version        wersja programu\n"
    "\n"
    "Hasło: ze zmiennej środowiskowej HARVOLN_PASSWORD, a gdy jej nie ma,\n"
    "wpisywane w terminalu (bez wyświetlania). Nigdy w wierszu poleceń.\n"
    "\n"
    "Kod wyjścia: 0 połączono (lub próba się udała), 1 łączenie nie powiodło się,\n"
    "2 błędne wywołanie.\n";

const QString kCommitted = QStringLiteral("Bazy zostały połączone poprawnie. Dane zapisane.");
const QString kDryRunDone = QStringLiteral("Próba zakończona: transakcja wycofana, dane nie zostały zapisane.");

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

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
    Print(stdout, text);
}

}  // namespace

int main(int argc, char** argv)
{
    console::UseUtf8Output();
    Arguments arguments = Parse(argc, argv);
    arguments.settings.password = Password();

    Connection connection(QStringLiteral("Database1"));
    Dc1 = &connection;
    ConsoleMergeView view(arguments.settings, stdout, stderr, console::IsTerminal(stdout));
    RunSummary summary;
    MergeOptions options;
    options.dryRun = arguments.dryRun;
    options.summary = &summary;

    std::exception_ptr failure;
    try {
        RunMerge(view, options);
    } catch (...) {
        failure = std::current_exception();
    }
    view.Finish();
    Database = nullptr;
    Dc1 = nullptr;

    if (failure) {
        Print(stderr, ExceptionMessage(failure) + QLatin1Char('\n'));
        return kFailed;
    }
    // A refused or failed set-up ends the run without a failure: the log
    // says how it ended.
    if (view.LastLine() != (arguments.dryRun ? kDryRunDone : kCommitted))
        return kFailed;
    PrintSummary(summary, arguments.dryRun);
    return 0;
}
