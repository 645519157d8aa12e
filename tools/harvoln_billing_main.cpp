// harvoln-billing: creates a billing database on a MySQL/MariaDB server and
// fills it with generated data (billing/Generator.h). Used by scripts/demo
// and scripts/bench.
//
// The connection options are the mysql client's (-h, -P, -u, -p); the
// password comes from an environment variable (--password-env, by default
// HARVOLN_TEST_PASSWORD), a prompt (-p), or the command line with a
// warning. No option file is read: the tool drops databases, and a
// ~/.my.cnf meant for another server must not point it there.
#include "Console.h"
#include "OptionParser.h"

#include "billing/Generator.h"
#include "billing/RawDb.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using harvoln::OptionDefinition;
using harvoln::OptionValue;
using harvoln::billing::GeneratorOptions;
using harvoln::billing::RawDb;

// The defaults named here for the host, port, password variable and character set are written a
// second time in Request and ParseArguments, so a change there needs one here. --help prints this
// text to standard output.
const char* const kUsage = R"(użycie: harvoln-billing --database NAZWA [opcje]

Tworzy (najpierw usuwa, jeśli jest) bazę bilingową NAZWA i wypełnia ją
powtarzalnymi danymi wygenerowanymi z ziarna.

Połączenie, jak w kliencie mysql (domyślnie ze zmiennych, które eksportuje
scripts/test):
  -h, --host ADRES       adres serwera   (HARVOLN_TEST_HOST, inaczej 127.0.0.1)
  -P, --port PORT        port TCP        (HARVOLN_TEST_PORT, inaczej 3306)
  -u, --user NAZWA       użytkownik      (HARVOLN_TEST_USER)
  -p, --password         zapytaj o hasło w terminalu; -pHASŁO i --password=HASŁO
                         działają, ale hasło w wierszu poleceń mogą odczytać inni
  --password-env ZMIENNA zmienna środowiskowa z hasłem
                         (domyślnie HARVOLN_TEST_PASSWORD)

Baza:
  --database NAZWA       baza do utworzenia i wypełnienia (wymagana)
  --charset ZESTAW       zestaw znaków tabel (domyślnie utf8mb4)
  --keep                 bez usuwania i tworzenia: dopisz wiersze do tabel
  --drop                 tylko usuń bazę i zakończ

Dane:
  --customers N          liczba klientów (domyślnie 20)
  --seed S               ziarno losowania (domyślnie 1)
  --first-key K          pierwszy klucz klienta U_INDEX (domyślnie 1)
  --number-base N        numer pierwszego klienta (domyślnie 1000)
  --no-gaps              klucze bez przerw
  --documents            wezwania do zapłaty i wpłaty (średnio po jednym na
                         klienta; bez tej opcji: żadnych)
  --monthly              INI NumeracjaMiesieczna = 1 (numeracja miesięczna)
  --ini WARTOŚĆ          INI NumeracjaMiesieczna = WARTOŚĆ (dowolny tekst)
  --contract-number-base N   pierwszy UM_NUMER (domyślnie 1)
  -?, --help             ten tekst
)";

// A wrong call: one line that names the mistake.
[[noreturn]] void Usage(const std::string& problem)
{
    // Exit code 2 marks a wrong call; Generate returns 1 when the work itself fails, so a script
    // can tell the two apart. As this never returns, the code after a call to it may rely on the
    // check having passed.
    std::cerr << "harvoln-billing: " << problem << " (spróbuj --help)\n";
    std::exit(2);
}

// The whole text must be a number: "20" passes, while "20x" stops at the "x" and ends the program,
// as does an empty text. A sign is accepted, so "-5" gives -5 and limits are up to the caller. The
// option's name is used only in the message.
long long ParseNumber(const std::string& option, const std::string& text)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') {
        Usage("opcja " + option + " wymaga liczby, a podano \"" + text + "\"");
    }
    return value;
}

// A variable that is set but empty counts as set and gives an empty text, not the fallback.
std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : fallback;
}

// What the command line asks for.
struct Request {
    RawDb::Options connection;
    // Kept as text until Complete, so that a bad value from the environment does no harm when -P
    // replaces it, and the message can quote what was given.
    std::string port = EnvOr("HARVOLN_TEST_PORT", "3306");
    std::string passwordVariable = "HARVOLN_TEST_PASSWORD";
    // Tells "no password given" from "an empty one given", as --password= does; an empty one is
    // used as it is and leads to no prompt.
    std::optional<std::string> password;  // from the command line
    bool askPassword = false;
    std::string database;
    std::string charset = "utf8mb4";
    bool help = false;
    bool keep = false;
    bool dropOnly = false;
    bool documents = false;
    GeneratorOptions options;
};

// Each value is the index of its option in Specs, since GivenOption::definition is cast straight
// to Id. An option added or moved in one list must be added or moved in the other at the same
// place, or a switch case below answers for another option.
enum Id {
    kHost,
    kPort,
    kUser,
    kPassword,
    kPasswordEnv,
    kDatabase,
    kCharset,
    kKeep,
    kDrop,
    kCustomers,
    kSeed,
    kFirstKey,
    kNumberBase,
    kContractNumberBase,
    kNoGaps,
    kDocuments,
    kMonthly,
    kIni,
    kHelp,
};

// Password alone has an optional value, so a bare -p does not swallow the word after it: in "-p
// --keep" the second word stays an option. A letter of 0 leaves an option with its long name only.
std::vector<OptionDefinition> Specs()
{
    const auto definition = [](const char* name, char letter, OptionValue value) {
        return OptionDefinition{QStringList{QString::fromLatin1(name)}, letter, value};
    };
    using enum OptionValue;
    // In the order of Id.
    return {definition("host", 'h', Required),
            definition("port", 'P', Required),
            definition("user", 'u', Required),
            definition("password", 'p', Optional),
            definition("password-env", 0, Required),
            definition("database", 0, Required),
            definition("charset", 0, Required),
            definition("keep", 0, None),
            definition("drop", 0, None),
            definition("customers", 0, Required),
            definition("seed", 0, Required),
            definition("first-key", 0, Required),
            definition("number-base", 0, Required),
            definition("contract-number-base", 0, Required),
            definition("no-gaps", 0, None),
            definition("documents", 0, None),
            definition("monthly", 0, None),
            definition("ini", 0, Required),
            definition("help", '?', None)};
}

// The arguments as given; a wrong one ends the program in one line. A
// password given here is overwritten in argv, as the mysql client does.
Request ParseArguments(int argc, char** argv)
{
    Request r;
    // The environment is read first and the options write over it, so the command line wins.
    // Nothing is required here yet; what is missing or out of range is found in Complete.
    r.connection.host = EnvOr("HARVOLN_TEST_HOST", "127.0.0.1");
    r.connection.user = EnvOr("HARVOLN_TEST_USER", "");
    GeneratorOptions& options = r.options;
    QStringList words;
    for (const std::string& word : harvoln::console::Utf8Arguments(argc, argv))
        words << QString::fromStdString(word);
    const harvoln::ParsedOptions parsed = harvoln::ParseOptions(Specs(), words);
    // A mistake anywhere in the line is reported before any option is acted on, so it also comes
    // before --help.
    if (!parsed.problem.isEmpty())
        Usage(parsed.problem.toStdString());
    // Options are applied in the order given, so a repeated one overwrites the earlier: "--seed 1
    // --seed 2" runs with 2.
    for (const harvoln::GivenOption& given : parsed.given) {
        // The option as the user wrote it, so that a message about a bad number repeats "-P" or a
        // shortened name in the user's own form.
        const std::string name = given.as.toStdString();
        const std::string value = given.value.value_or(QString()).toStdString();
        switch (static_cast<Id>(given.definition)) {
            case kHelp:
                r.help = true;
                // Leaves at once: options after --help are not applied, and main prints the usage
                // without asking for a database.
                return r;
            case kHost:
                r.connection.host = value;
                break;
            case kPort:
                r.port = value;
                break;
            case kUser:
                r.connection.user = value;
                break;
            case kPassword:
                // A bare -p asks for a prompt, and a later -pVALUE takes that back. The other way
                // round the value stays in r.password, which Complete looks at first.
                r.askPassword = !given.value;
                if (given.value) {
                    r.password = value;
                    std::cerr << "harvoln-billing: uwaga: hasło podane w wierszu poleceń mogą odczytać inni "
                                 "użytkownicy tego komputera; bezpieczniej: -p albo --password-env\n";
                    // given.word counts without the program's name, so argv is one ahead. An
                    // optional value is always joined to its option, so the word also holds the
                    // option and only the part from valueOffset is overwritten: "-pabc" has offset
                    // 2 and becomes "-pxxx", "--password=abc" has offset 11. The min keeps the
                    // start within the word, and the length does not change. The value was copied
                    // to r.password before this.
                    char* word = argv[given.word + 1];
                    for (char* c =
                             word
                             + std::min<std::size_t>(static_cast<std::size_t>(given.valueOffset), std::strlen(word));
                         *c != '\0'; ++c)
                        *c = 'x';
                }
                break;
            case kPasswordEnv:
                r.passwordVariable = value;
                break;
            case kDatabase:
                r.database = value;
                break;
            case kCharset:
                r.charset = value;
                break;
            case kKeep:
                r.keep = true;
                break;
            case kDrop:
                r.dropOnly = true;
                break;
            case kCustomers:
                options.customers = static_cast<int>(ParseNumber(name, value));
                break;
            case kSeed:
                options.seed = static_cast<std::uint64_t>(ParseNumber(name, value));
                break;
            case kFirstKey:
                options.firstCustomerKey = static_cast<int>(ParseNumber(name, value));
                break;
            case kNumberBase:
                options.customerNumberBase = static_cast<int>(ParseNumber(name, value));
                break;
            case kContractNumberBase:
                options.contractNumberBase = static_cast<int>(ParseNumber(name, value));
                break;
            case kNoGaps:
                options.keyGaps = false;
                break;
            case kDocuments:
                r.documents = true;
                break;
            case kMonthly:
                // --monthly and --ini write the same field, so the later of the two decides.
                options.iniNumeracjaMiesieczna = "1";
                break;
            case kIni:
                options.iniNumeracjaMiesieczna = value;
                break;
        }
    }
    return r;
}

// The checks that need every argument: the database, the port, the
// password. A failing one ends the program in one line.
void Complete(Request& r)
{
    if (r.database.empty()) {
        Usage("brak opcji --database");
    }
    // The value may come from the environment, so the message names the long option whichever way
    // it was given. The range is checked on the long long, before the cast: 65536 is refused here
    // and never reaches the connection.
    const long long portNumber = ParseNumber("--port", r.port);
    if (portNumber <= 0 || portNumber > 65535) {
        Usage("port to liczba od 1 do 65535, a podano \"" + r.port + "\"");
    }
    r.connection.port = static_cast<unsigned>(portNumber);
    // The password's sources in order of weight: the command line, the prompt, then the
    // environment variable. The variable is read only when neither of the others was asked for, so
    // it need not be set for a run with -p.
    if (r.password) {
        r.connection.password = *r.password;
    } else if (r.askPassword) {
        // Without this check, -p in a script would take a line of piped input for the password or
        // wait for one.
        if (!harvoln::console::IsTerminal(stdin)) {
            Usage("-p pyta o hasło w terminalu, a wejście programu nie jest terminalem");
        }
        // The prompt goes to standard error, so standard output holds only the result even when it
        // is redirected. It has no line end, hence the flush before the wait for input.
        std::fputs("Hasło: ", stderr);
        std::fflush(stderr);
        const std::optional<std::string> typed = harvoln::console::ReadSecretLine();
        if (!typed) {
            Usage("nie wpisano hasła");
        }
        r.connection.password = *typed;
    } else {
        const char* password = std::getenv(r.passwordVariable.c_str());
        // Only an unset variable is refused. One that is set but empty passes, for an account
        // without a password.
        if (password == nullptr) {
            Usage("zmienna " + r.passwordVariable + " z hasłem nie jest ustawiona");
        }
        r.connection.password = password;
    }
    // Without --documents both averages become 0, so that no payment requests or payments are
    // made; with it the generator's own defaults stand.
    if (!r.documents) {
        r.options.paymentRequestsPerCustomer = 0;
        r.options.paymentsPerCustomer = 0;
    }
}

// Drops, or creates and fills, the database; says what it did.
int Generate(const Request& r)
{
    try {
        // The connection is made inside the try, so a server that refuses it is reported in one
        // line like a later failure.
        RawDb db(r.connection);
        // Tested before keep, so --drop together with --keep still drops the database.
        if (r.dropOnly) {
            harvoln::billing::DropDatabase(db, r.database);
            std::cout << "usunięto bazę " << r.database << "\n";
            return 0;
        }
        // A steady clock, so that a change of the system's time during a long run does not distort
        // the result. The time covers creating the database as well as filling it, but not
        // connecting.
        const auto started = std::chrono::steady_clock::now();
        // With --keep nothing is dropped or created: the database and its tables must be there
        // already, and rows are added to them. --charset then changes nothing in the tables and
        // only appears in the line printed at the end.
        if (!r.keep) {
            harvoln::billing::CreateBillingDatabase(db, r.database, r.charset);
        }
        const auto summary = harvoln::billing::GenerateBillingData(db, r.database, r.options);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Formatted apart from the stream, so that std::cout keeps its own number format; snprintf
        // never writes past the 32 bytes.
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "%.2f", seconds);
        std::cout << r.database << " (" << r.charset << "): klienci " << summary.customers << ", urządzenia "
                  << summary.devices << ", pozycje abonamentowe " << summary.positions << ", uwagi " << summary.notes
                  << ", umowy " << summary.contracts << ", wezwania do zapłaty " << summary.paymentRequests
                  << ", wpłaty " << summary.payments << ", grupy " << summary.groups << ", wiersze INI "
                  << summary.iniRows << "; czas " << elapsed << " s\n";
    } catch (const std::exception& e) {
        // Whatever was already done on the server is not undone here; a run without --keep starts
        // again from a fresh database.
        std::cerr << "harvoln-billing: błąd: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Comes before the arguments are read, because a wrong one already prints a message with
    // Polish letters.
    harvoln::console::UseUtf8Output();
    Request request = ParseArguments(argc, argv);
    // Has to come before Complete, which would otherwise end a plain --help with the complaint
    // that --database is missing.
    if (request.help) {
        std::cout << kUsage;
        return 0;
    }
    Complete(request);
    return Generate(request);
}
