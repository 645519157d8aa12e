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

}  // namespace

int main(int argc, char** argv)
{
    RawDb::Options connection;
    connection.host = EnvOr("HARVOLN_TEST_HOST", "127.0.0.1");
    std::string port = EnvOr("HARVOLN_TEST_PORT", "3306");
    connection.user = EnvOr("HARVOLN_TEST_USER", "");
    std::string passwordVariable = "HARVOLN_TEST_PASSWORD";
    std::string database;
    std::string charset = "utf8mb4";
    bool keep = false;
    bool dropOnly = false;
    bool documents = false;
    GeneratorOptions options;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage(arg + " needs a value");
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--host") {
            connection.host = value();
        } else if (arg == "--port") {
            port = value();
        } else if (arg == "--user") {
            connection.user = value();
        } else if (arg == "--password-env") {
            passwordVariable = value();
        } else if (arg == "--password") {
            Usage("the password is not taken on the command line; use --password-env VARIABLE");
        } else if (arg == "--database") {
            database = value();
        } else if (arg == "--charset") {
            charset = value();
        } else if (arg == "--keep") {
            keep = true;
        } else if (arg == "--drop") {
            dropOnly = true;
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
            documents = true;
        } else if (arg == "--monthly") {
            options.iniNumeracjaMiesieczna = "1";
        } else if (arg == "--ini") {
            options.iniNumeracjaMiesieczna = value();
        } else {
            Usage("unknown option " + arg);
        }
    }
    if (database.empty()) {
        Usage("--database is required");
    }
    const long long portNumber = ParseNumber("--port", port);
    if (portNumber <= 0 || portNumber > 65535) {
        Usage("--port out of range: " + port);
    }
    connection.port = static_cast<unsigned>(portNumber);
    const char* password = std::getenv(passwordVariable.c_str());
    if (password == nullptr) {
        Usage("the password variable " + passwordVariable + " is not set");
    }
    connection.password = password;
    if (!documents) {
        options.paymentRequestsPerCustomer = 0;
        options.paymentsPerCustomer = 0;
    }

    try {
        RawDb db(connection);
        if (dropOnly) {
            harvoln::billing::DropDatabase(db, database);
            std::cout << "dropped " << database << "\n";
            return 0;
        }
        const auto started = std::chrono::steady_clock::now();
        if (!keep) {
            harvoln::billing::CreateBillingDatabase(db, database, charset);
        }
        const auto summary = harvoln::billing::GenerateBillingData(db, database, options);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "%.2f", seconds);
        std::cout << database << " (" << charset << "): " << summary.customers << " customers, " << summary.devices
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
