/*
 * Wraps one MySQL connection for tests that need raw SQL, and builds, drops and fingerprints
 * billing databases through it. Connection settings come from the environment, the constructor
 * connects or throws, and the destructor closes the handle. Exec and Query read all pending
 * results of a statement text before they return, so the next command can be sent; Scalar and
 * ScalarInt narrow what Query gives. Errors from the server become std::runtime_error carrying the
 * SQL. The free functions below take an open RawDb and share its default database, which
 * CreateBillingDatabase switches for a while.
 */
#include "billing/RawDb.h"

#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef HARVOLN_BILLING_SCHEMA
#error "HARVOLN_BILLING_SCHEMA (absolute path of billing/schema.sql) must be defined"
#endif

namespace harvoln::billing {

namespace {

// Only an unset variable throws; one set to an empty text is returned as it is, so callers check
// the content themselves.
std::string RequireEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr) {
        throw std::runtime_error(std::string("test server unreachable: environment variable ") + name +
                                 " is not set (scripts/test starts the private server and sets "
                                 "HARVOLN_TEST_HOST, HARVOLN_TEST_PORT, HARVOLN_TEST_USER and "
                                 "HARVOLN_TEST_PASSWORD)");
    }
    return value;
}

}  // namespace

// Fills host, port, user and password only; database and charset keep their defaults and can be
// set by the caller afterwards.
RawDb::Options RawDb::Options::FromEnvironment()
{
    Options options;
    options.host = RequireEnv("HARVOLN_TEST_HOST");
    const std::string port = RequireEnv("HARVOLN_TEST_PORT");
    options.user = RequireEnv("HARVOLN_TEST_USER");
    options.password = RequireEnv("HARVOLN_TEST_PASSWORD");
    char* end = nullptr;
    const unsigned long value = std::strtoul(port.c_str(), &end, 10);
    // strtoul stops at the first character it can't use, so "3306x" leaves end on 'x' and is
    // refused, as are "0" and "70000".
    if (port.empty() || *end != '\0' || value == 0 || value > 65535) {
        throw std::runtime_error("test server unreachable: HARVOLN_TEST_PORT is not a port number: '" + port + "'");
    }
    options.port = static_cast<unsigned>(value);
    return options;
}

std::string RawDb::Options::Address() const
{
    return host + ":" + std::to_string(port);
}

RawDb::RawDb(const Options& options) : options_(options)
{
    mysql_ = mysql_init(nullptr);
    if (mysql_ == nullptr) {
        throw std::runtime_error("mysql_init failed (out of memory)");
    }
    // TCP is forced because the client library may otherwise take "localhost" to mean a local
    // socket and ignore the port. These options take effect only when set between mysql_init and
    // mysql_real_connect.
    const unsigned int protocol = MYSQL_PROTOCOL_TCP;
    const unsigned int timeout = 10;
    mysql_optionsv(mysql_, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_optionsv(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_optionsv(mysql_, MYSQL_SET_CHARSET_NAME, options_.charset.c_str());
    const char* database = options_.database.empty() ? nullptr : options_.database.c_str();
    // CLIENT_MULTI_STATEMENTS lets one call carry a whole script, as CreateBillingDatabase needs
    // for the schema. CLIENT_FOUND_ROWS makes the server count the rows an UPDATE matched, not
    // just those it changed.
    if (mysql_real_connect(mysql_, options_.host.c_str(), options_.user.c_str(), options_.password.c_str(), database,
                           options_.port, nullptr, CLIENT_MULTI_STATEMENTS | CLIENT_FOUND_ROWS)
        == nullptr) {
        // The message is built before mysql_close because the error text lives in the handle. The
        // handle is closed here since a destructor doesn't run for an object whose constructor
        // throws.
        const std::string message = "test server unreachable at " + options_.Address() + " (user '" + options_.user
                                    + "'): " + mysql_error(mysql_) + " [client error "
                                    + std::to_string(mysql_errno(mysql_)) + "]";
        mysql_close(mysql_);
        mysql_ = nullptr;
        throw std::runtime_error(message);
    }
}

RawDb::~RawDb()
{
    if (mysql_ != nullptr) {
        mysql_close(mysql_);
    }
}

// Reads the connection's current error, so call it right after the failing call, before another
// client call replaces that error. SQL beyond 600 bytes is cut to keep messages of large multi-row
// INSERTs readable.
void RawDb::Fail(const std::string& sql) const
{
    std::string shown = sql;
    if (shown.size() > 600) {
        shown = shown.substr(0, 600) + "...";
    }
    throw std::runtime_error("MySQL error " + std::to_string(mysql_errno(mysql_)) + ": " + mysql_error(mysql_)
                             + "\nSQL: " + shown);
}

// Discards each result of the last text. Leaving one unread would make the next command fail as
// out of sync. In a script, an error in a later statement shows up only here, from
// mysql_next_result.
void RawDb::DrainResults(const std::string& sql)
{
    for (;;) {
        MYSQL_RES* result = mysql_store_result(mysql_);
        if (result != nullptr) {
            mysql_free_result(result);
        } else if (mysql_field_count(mysql_) != 0) {
            Fail(sql);
        }
        const int next = mysql_next_result(mysql_);
        if (next == -1) {
            return;
        }
        if (next > 0) {
            Fail(sql);
        }
    }
}

void RawDb::Exec(const std::string& sql)
{
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) {
        Fail(sql);
    }
    DrainResults(sql);
}

// Returns the rows of the first statement, held fully in memory; a statement without a result set
// gives an empty vector. SQL NULL becomes nullopt, distinct from an empty string.
std::vector<RawDb::Row> RawDb::Query(const std::string& sql)
{
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) {
        Fail(sql);
    }
    std::vector<Row> rows;
    MYSQL_RES* result = mysql_store_result(mysql_);
    if (result == nullptr) {
        if (mysql_field_count(mysql_) != 0) {
            Fail(sql);
        }
    } else {
        const unsigned columns = mysql_num_fields(result);
        rows.reserve(mysql_num_rows(result));
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            Row values(columns);
            for (unsigned i = 0; i < columns; ++i) {
                if (row[i] != nullptr) {
                    // The length is passed explicitly because a value may contain zero bytes, at
                    // which a plain C string would end.
                    values[i] = std::string(row[i], lengths[i]);
                }
            }
            rows.push_back(std::move(values));
        }
        mysql_free_result(result);
    }
    // Any further results (the text held several statements) are dropped.
    while (mysql_more_results(mysql_)) {
        if (mysql_next_result(mysql_) > 0) {
            Fail(sql);
        }
        if (MYSQL_RES* extra = mysql_store_result(mysql_)) {
            mysql_free_result(extra);
        }
    }
    return rows;
}

// Gives the first column of the first row; nullopt stands both for no row and for NULL.
std::optional<std::string> RawDb::Scalar(const std::string& sql)
{
    const std::vector<Row> rows = Query(sql);
    if (rows.empty() || rows.front().empty()) {
        return std::nullopt;
    }
    return rows.front().front();
}

std::int64_t RawDb::ScalarInt(const std::string& sql)
{
    const std::optional<std::string> value = Scalar(sql);
    if (!value) {
        throw std::runtime_error("no integer value (NULL or no row) from: " + sql);
    }
    char* end = nullptr;
    const long long number = std::strtoll(value->c_str(), &end, 10);
    // The whole text must be a number: "12.50" stops at the dot and throws, and the empty string
    // is checked apart because strtoll would turn it into 0.
    if (value->empty() || *end != '\0') {
        throw std::runtime_error("not an integer: '" + *value + "' from: " + sql);
    }
    return number;
}

std::string RawDb::Quote(const std::string& text) const
{
    // In the worst case each byte is escaped to two, plus a terminating zero. "O'Neil" has 6
    // bytes, so the buffer takes 13, and is then cut to the 7 bytes really written.
    std::string buffer(text.size() * 2 + 1, '\0');
    const unsigned long length = mysql_real_escape_string(mysql_, buffer.data(), text.data(), text.size());
    buffer.resize(length);
    return "'" + buffer + "'";
}

// Quotes an identifier, not a value: backticks inside are doubled, so a`b becomes `a``b`. Use
// Quote for string values.
std::string RawDb::QuoteName(const std::string& name)
{
    std::string quoted = "`";
    for (const char c : name) {
        quoted += c;
        if (c == '`') {
            quoted += '`';
        }
    }
    quoted += '`';
    return quoted;
}

unsigned long RawDb::ThreadId() const
{
    return mysql_thread_id(mysql_);
}

std::uint64_t RawDb::AffectedRows() const
{
    return mysql_affected_rows(mysql_);
}

const std::vector<std::string>& BillingTables()
{
    static const std::vector<std::string> tables = {"Userdb", "Mac", "UserFvPozycje", "UserUwagi", "Grupy",
                                                    "Umowy",  "Pz",  "PzPozycje",     "Oplaty",    "INI"};
    return tables;
}

std::string BillingSchemaSql(const std::string& charset)
{
    std::ifstream in(HARVOLN_BILLING_SCHEMA, std::ios::binary);
    if (!in) {
        throw std::runtime_error(std::string("cannot read the billing schema ") + HARVOLN_BILLING_SCHEMA);
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string sql = text.str();
    const std::string placeholder = "@CHARSET@";
    for (std::size_t at = sql.find(placeholder); at != std::string::npos; at = sql.find(placeholder, at)) {
        sql.replace(at, placeholder.size(), charset);
        // Continues after the inserted text, so a charset that itself contained the placeholder
        // could not loop forever.
        at += charset.size();
    }
    return sql;
}

// Replaces a database of the same name, losing its data. The schema script runs with the new
// database as default; afterwards the earlier default is selected again, also when the script
// fails.
void CreateBillingDatabase(RawDb& db, const std::string& database, const std::string& charset)
{
    const std::string name = RawDb::QuoteName(database);
    const std::optional<std::string> previous = db.Scalar("SELECT DATABASE()");
    db.Exec("DROP DATABASE IF EXISTS " + name);
    db.Exec("CREATE DATABASE " + name + " CHARACTER SET " + charset);
    db.Exec("USE " + name);
    try {
        db.Exec(BillingSchemaSql(charset));
    } catch (...) {
        if (previous) {
            db.Exec("USE " + RawDb::QuoteName(*previous));
        }
        throw;
    }
    if (previous) {
        db.Exec("USE " + RawDb::QuoteName(*previous));
    } else {
        // No way back to "no default database" except a database that
        // always exists and that nobody writes by accident.
        db.Exec("USE information_schema");
    }
}

void DropDatabase(RawDb& db, const std::string& database)
{
    db.Exec("DROP DATABASE IF EXISTS " + RawDb::QuoteName(database));
}

namespace {

// 64-bit FNV-1a.
std::uint64_t Fnv1a(const std::string& data, std::uint64_t hash = 1469598103934665603ULL)
{
    // Bytes are taken as unsigned so that those from 0x80 up don't sign-extend into the high bits
    // of the hash. Passing an earlier result as the start value chains several texts.
    for (const unsigned char c : data) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

}  // namespace

// Fingerprints a table's content regardless of the order in which the server returns rows.
// Duplicate rows count, and column order matters because of SELECT *.
std::string TableChecksum(RawDb& db, const std::string& database, const std::string& table)
{
    const std::vector<RawDb::Row> rows =
        db.Query("SELECT * FROM " + RawDb::QuoteName(database) + "." + RawDb::QuoteName(table));
    std::vector<std::string> encoded;
    encoded.reserve(rows.size());
    for (const RawDb::Row& row : rows) {
        std::string text;
        for (const std::optional<std::string>& value : row) {
            if (value) {
                // The length prefix keeps column borders distinct: ("ab","c") gives "2:ab|1:c|"
                // while ("a","bc") gives "1:a|2:bc|". NULL gives "N|", the empty string "0:|".
                text += std::to_string(value->size());
                text += ':';
                text += *value;
            } else {
                text += 'N';
            }
            text += '|';
        }
        encoded.push_back(std::move(text));
    }
    // Sorting the encoded rows is what removes the dependence on row order, as the hashes below
    // are chained from row to row.
    std::sort(encoded.begin(), encoded.end());
    std::uint64_t hash = 1469598103934665603ULL;
    std::uint64_t second = 0x9e3779b97f4a7c15ULL;
    for (const std::string& text : encoded) {
        hash = Fnv1a(text, hash);
        hash = Fnv1a("\n", hash);
        second = Fnv1a(text, second ^ 0x5bd1e995ULL);
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%016llx%016llx", static_cast<unsigned long long>(hash),
                  static_cast<unsigned long long>(second));
    return "rows=" + std::to_string(rows.size()) + " hash=" + buffer;
}

// Covers base tables only, not views. Two maps can be compared directly to find tables that
// changed, appeared or vanished.
std::map<std::string, std::string> TableChecksums(RawDb& db, const std::string& database)
{
    std::map<std::string, std::string> sums;
    const std::vector<RawDb::Row> tables =
        db.Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA=" + db.Quote(database)
                 + " AND TABLE_TYPE='BASE TABLE'");
    for (const RawDb::Row& row : tables) {
        if (row.at(0)) {
            sums[*row.at(0)] = TableChecksum(db, database, *row.at(0));
        }
    }
    return sums;
}

}  // namespace harvoln::billing
