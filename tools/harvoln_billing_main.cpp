// harvoln-billing: creates a billing database on a MySQL/MariaDB server and
// fills it with generated data (billing/Generator.h). Used by scripts/demo
// and scripts/bench.
//
// The password never appears on the command line: --password-env names the
// environment variable that holds it (HARVOLN_TEST_PASSWORD by default).
#include "billing/Generator.h"
#include "billing/RawDb.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace {

using harvoln::billing::GeneratorOptions;
using harvoln::billing::RawDb;

const char* const kUsage = R"(usage: harvoln-billing --database NAME [options]

Creates (drops first, if it exists) the billing database NAME and fills it
with deterministic generated data.

Connection (each defaults to the variable that scripts/test exports):
  --host HOST            server address        (HARVOLN_TEST_HOST, else 127.0.0.1)
  --port PORT            TCP port              (HARVOLN_TEST_PORT, else 3306)
  --user USER            user name             (HARVOLN_TEST_USER)
  --password-env VAR     environment variable holding the password
                         (default HARVOLN_TEST_PASSWORD)

Database:
  --database NAME        database to create and fill (required)
  --charset CHARSET      character set of the tables (default utf8mb4)
  --keep                 do not drop and create: add rows to existing tables
  --drop                 only drop the database, then exit

Data:
  --customers N          number of customers (default 20)
  --seed S               random seed (default 1)
  --first-key K          first customer key U_INDEX (default 1)
  --number-base N        customer number of the first customer (default 1000)
  --no-gaps              keys without gaps
  --documents            existing payment requests and payments (one of each
                         per customer on average; without it: none)
  --monthly              INI NumeracjaMiesieczna = 1 (monthly numbering)
  --ini VALUE            INI NumeracjaMiesieczna = VALUE (any text)
  --contract-number-base N   first UM_NUMER (default 1)
  --help                 this text
)";

[[noreturn]] void Usage(const std::string& problem)
{
    std::cerr << "harvoln-billing: " << problem << "\n\n" << kUsage;
    std::exit(2);
}

long long ParseNumber(const std::string& option, const std::string& text)
{
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') {
        Usage(option + " needs a number, not '" + text + "'");
    }
    return value;
}

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : fallback;
}

// What the command line asks for.
struct Request {
    RawDb::Options connection;
    std::string port = EnvOr("HARVOLN_TEST_PORT", "3306");
    std::string passwordVariable = "HARVOLN_TEST_PASSWORD";
    std::string database;
    std::string charset = "utf8mb4";
    bool help = false;
    bool keep = false;
    bool dropOnly = false;
    bool documents = false;
    GeneratorOptions options;
};

// The arguments as given; a wrong one ends the program with the usage.
Request ParseArguments(int argc, char** argv)
{
    Request r;
    r.connection.host = EnvOr("HARVOLN_TEST_HOST", "127.0.0.1");
    r.connection.user = EnvOr("HARVOLN_TEST_USER", "");
    GeneratorOptions& options = r.options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage(arg + " needs a value");
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            r.help = true;
            return r;
        } else if (arg == "--host") {
            r.connection.host = value();
        } else if (arg == "--port") {
            r.port = value();
        } else if (arg == "--user") {
            r.connection.user = value();
        } else if (arg == "--password-env") {
            r.passwordVariable = value();
        } else if (arg == "--password") {
            Usage("the password is not taken on the command line; use --password-env VARIABLE");
        } else if (arg == "--database") {
            r.database = value();
        } else if (arg == "--charset") {
            r.charset = value();
        } else if (arg == "--keep") {
            r.keep = true;
        } else if (arg == "--drop") {
            r.dropOnly = true;
        } else if (arg == "--customers") {
            options.customers = static_cast<int>(ParseNumber(arg, value()));
        } else if (arg == "--seed") {
            options.seed = static_cast<std::uint64_t>(ParseNumber(arg, value()));
        } else if (arg == "--first-key") {
            options.firstCustomerKey = static_cast<int>(ParseNumber(arg, value()));
        } else if (arg == "--number-base") {
            options.customerNumberBase = static_cast<int>(ParseNumber(arg, value()));
        } else if (arg == "--contract-number-base") {
            options.contractNumberBase = static_cast<int>(ParseNumber(arg, value()));
        } else if (arg == "--no-gaps") {
            options.keyGaps = false;
        } else if (arg == "--documents") {
            r.documents = true;
        } else if (arg == "--monthly") {
            options.iniNumeracjaMiesieczna = "1";
        } else if (arg == "--ini") {
            options.iniNumeracjaMiesieczna = value();
        } else {
            Usage("unknown option " + arg);
        }
    }
    return r;
}

// The checks that need every argument: the database, the port, the
// password's variable. A failing one ends the program with the usage.
void Complete(Request& r)
{
    if (r.database.empty()) {
        Usage("--database is required");
    }
    const long long portNumber = ParseNumber("--port", r.port);
    if (portNumber <= 0 || portNumber > 65535) {
        Usage("--port out of range: " + r.port);
    }
    r.connection.port = static_cast<unsigned>(portNumber);
    const char* password = std::getenv(r.passwordVariable.c_str());
    if (password == nullptr) {
        Usage("the password variable " + r.passwordVariable + " is not set");
    }
    r.connection.password = password;
    if (!r.documents) {
        r.options.paymentRequestsPerCustomer = 0;
        r.options.paymentsPerCustomer = 0;
    }
}

// Drops, or creates and fills, the database; says what it did.
int Generate(const Request& r)
{
    try {
        RawDb db(r.connection);
        if (r.dropOnly) {
            harvoln::billing::DropDatabase(db, r.database);
            std::cout << "dropped " << r.database << "\n";
            return 0;
        }
        const auto started = std::chrono::steady_clock::now();
        if (!r.keep) {
            harvoln::billing::CreateBillingDatabase(db, r.database, r.charset);
        }
        const auto summary = harvoln::billing::GenerateBillingData(db, r.database, r.options);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "%.2f", seconds);
        std::cout << r.database << " (" << r.charset << "): " << summary.customers << " customers, " << summary.devices
                  << " devices, " << summary.positions << " subscription positions, " << summary.notes << " notes, "
                  << summary.contracts << " contracts, " << summary.paymentRequests << " payment requests, "
                  << summary.payments << " payments, " << summary.groups << " groups, " << summary.iniRows
                  << " INI rows in " << elapsed << " s\n";
    } catch (const std::exception& e) {
        std::cerr << "harvoln-billing: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Request request = ParseArguments(argc, argv);
    if (request.help) {
        std::cout << kUsage;
        return 0;
    }
    Complete(request);
    return Generate(request);
}
