#pragma once
// Direct access to the MySQL/MariaDB server through the MySQL C API, for
// fixtures, checks, the data generator and the command-line tools. It is
// independent of src/ on purpose: tests use it to look at what the code under
// test did, without going through that code.
//
// Texts go to and come from the server as raw bytes in the connection's
// character set (utf8mb4 unless Options::charset says otherwise).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct st_mysql;

namespace harvoln::billing {

class RawDb {
public:
    struct Options {
        std::string host = "127.0.0.1";
        unsigned port = 3306;
        std::string user;
        std::string password;
        std::string database;             // default database; empty for none
        std::string charset = "utf8mb4";  // the connection's character set

        // The private test server that scripts/test starts:
        // HARVOLN_TEST_HOST, HARVOLN_TEST_PORT, HARVOLN_TEST_USER and
        // HARVOLN_TEST_PASSWORD. Throws std::runtime_error naming the
        // missing or malformed variable when one is unset or the port is not
        // a number.
        static Options FromEnvironment();

        // "host:port", for messages.
        std::string Address() const;
    };

    using Row = std::vector<std::optional<std::string>>;  // nullopt = NULL

    // Connects by TCP. Throws std::runtime_error whose message says that the
    // test server is unreachable, with host:port and the client's error.
    explicit RawDb(const Options& options);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    const Options& ConnectionOptions() const { return options_; }

    // Runs one statement, or several separated by ';', discarding any
    // result. Throws std::runtime_error with the server's error and the SQL.
    void Exec(const std::string& sql);

    // Runs one statement and returns all its rows (empty for a statement
    // without a result).
    std::vector<Row> Query(const std::string& sql);

    // The first column of the first row; nullopt for NULL or no row.
    std::optional<std::string> Scalar(const std::string& sql);

    // Scalar() as a 64-bit integer; throws when NULL, absent or not a number.
    std::int64_t ScalarInt(const std::string& sql);

    // The text as an escaped SQL string literal, quotes included.
    std::string Quote(const std::string& text) const;

    // A name as a quoted identifier (backquotes, inner backquotes doubled).
    static std::string QuoteName(const std::string& name);

    // The server's id of this connection.
    unsigned long ThreadId() const;

    // Rows changed by the last statement.
    std::uint64_t AffectedRows() const;

private:
    [[noreturn]] void Fail(const std::string& sql) const;
    void DrainResults(const std::string& sql);

    Options options_;
    st_mysql* mysql_ = nullptr;
};

// The tables of the billing schema (billing/schema.sql), in creation order.
const std::vector<std::string>& BillingTables();

// The text of billing/schema.sql with @CHARSET@ replaced by charset.
std::string BillingSchemaSql(const std::string& charset);

// Drops database db if it exists, creates it with the given character set and
// loads the billing schema into it (all tables in that character set).
// Leaves the connection's default database as it was (information_schema
// when it had none).
void CreateBillingDatabase(RawDb& db, const std::string& database, const std::string& charset);

// DROP DATABASE IF EXISTS.
void DropDatabase(RawDb& db, const std::string& database);

// For every base table of the database: a text that changes whenever any row
// of the table changes (a row count and a hash of all rows' values, as read
// over this connection, independent of row order and of the tables'
// character set). Equal maps mean equal contents.
std::map<std::string, std::string> TableChecksums(RawDb& db, const std::string& database);

// The content text of one table (see TableChecksums).
std::string TableChecksum(RawDb& db, const std::string& database, const std::string& table);

}  // namespace harvoln::billing
