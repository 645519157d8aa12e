#include "Connection.h"

#include "Cp1250.h"
#include "Literal.h"
#include "Exceptions.h"
#include "Query.h"
#include "SecretKeeping.h"
#include "Sha2Login.h"
#include "StatementObserver.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <mysql.h>

namespace harvoln {
namespace {

constexpr unsigned kDefaultPort = 3306;
constexpr unsigned kConnectTimeoutSeconds = 10;
constexpr unsigned kAccessDenied = 1045;

// The session's own sql_mode, whatever the server's: the server's modes
// change what a statement means (ORACLE reads BEGIN as a block,
// SIMULTANEOUS_ASSIGNMENT the order of an UPDATE's assignments, ANSI_QUOTES
// and NO_BACKSLASH_ESCAPES our quoting, NO_ZERO_DATE refuses the zero dates
// billing databases hold). Strict on every table, so that a number out of
// range fails the run instead of being stored clamped, also in a table
// without transactions; no engine put in place of one asked for. Nothing
// else: ERROR_FOR_DIVISION_BY_ZERO would only turn a NULL into a failure.
constexpr const char* kSessionMode = "SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION'";

// What a read returns and which rows a transaction sees, whatever the
// server's settings: a server-wide sql_select_limit cuts every result
// without a word, max_join_size refuses a read that is merely large, and
// under READ COMMITTED each statement of a run would see what other
// sessions committed meanwhile. "= DEFAULT" would take the server's global
// value, so the largest value is written out. No statement of ours uses
// GROUP_CONCAT, whose length limit would cut its result.
constexpr const char* kSessionIsolation = "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ";
// On MariaDB also hash joins (join_cache_level 4): the checks before the
// commit join a run's rows on owner columns, and a target without an index
// on one would otherwise be joined row by row against row (10,000
// customers: 87 s instead of 1.5 s). Its join buffer up to 64 MiB (128 MiB
// for all of a statement's joins): a hash join reads its second table once
// per buffer filled with rows of the first, so the default 256 KiB read a
// table of 100,000 customers' requests some sixty times. MySQL skips the
// /*M! */ part; 8.0 joins by hash by itself.
// From MariaDB 10.3.18 also IN lists kept as lists, however long: a list of
// a thousand keys or more would otherwise be read as a table of its own,
// which with hash joins on is joined to a scan of the whole table it picks
// rows from (a batch of contracts read every contract of the source).
constexpr const char* kSessionReadLimits =
    "SET SESSION sql_select_limit = 18446744073709551615, max_join_size = "
    "18446744073709551615 /*M!100000 , join_cache_level = 4, join_buffer_size = 67108864, "
    "join_buffer_space_limit = 134217728 */ /*M!100318 , in_predicate_conversion_threshold = 0 */";

// The settings above as the server lists them (MariaDB and MySQL 5.7 name
// the isolation level tx_isolation, MySQL 8 transaction_isolation).
const struct {
    const char* name;
    const char* value;
} kFixedSettings[] = {
    {"sql_select_limit", "18446744073709551615"},
    {"max_join_size", "18446744073709551615"},
    {"tx_isolation", "REPEATABLE-READ"},
    {"transaction_isolation", "REPEATABLE-READ"},
};

// Authentication plugins that never put the password on the wire readable:
// native and ed25519 send a proof made from it; caching_sha2 (MySQL 8's
// default) and sha256, our own (Sha2Login.h), send it only inside TLS or
// encrypted with the server's RSA key. Also allowed: our own refusals of
// mysql_clear_password and dialog (PAM), which would send it as typed, and
// of others, which name the plugin to the operator (RefusedPluginNames).
// Any other name is refused by the library itself (error 5010), whose
// message cannot be trusted to name it. Connector/C looks a plugin's name
// up in this list as a substring ("sha", "password" or an empty name
// pass), and loads a plugin it has not yet got from its folder: each
// session is given a folder without plugins (PluginFolder), so that only
// plugins of the whole names here, loaded or registered already, can run.
constexpr const char* kProofPlugins = "mysql_native_password,client_ed25519";
constexpr const char* kSha2Plugins = ",caching_sha2_password,sha256_password";
constexpr unsigned kPluginNotAllowed = 5010;  // CR_PLUGIN_NOT_ALLOWED

// Whether every character is a digit 0-9 (or, with `hex`, a-f or A-F).
// Checked by hand, not with QRegularExpression: a connection is also opened
// on threads that Qt did not start (the one a console signal arrives on),
// and on Windows Qt frees such a thread's regular-expression stack after
// the thread has gone, reading memory that is no longer its own.
bool AllAsciiDigits(QStringView text, bool hex)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool digit = u >= u'0' && u <= u'9';
        const bool letter = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!digit && !(hex && letter))
            return false;
    }
    return true;
}

// An empty folder of our own, for the client library's plugins: nothing
// there to load, whatever name a server asks for.
const QByteArray& PluginFolder()
{
    static const QTemporaryDir folder;
    static const QByteArray path = folder.isValid() ? QFile::encodeName(folder.path()) : QByteArray();
    return path;
}

// In place of the client library's message for a refused plugin, which
// names it from a buffer that holds other bytes by then (our proof, the
// database's name).
const QString kRefusedPlugin = QStringLiteral(
    "Serwer zażądał logowania sposobem, którego program nie zna (dozwolone: mysql_native_password, "
    "client_ed25519, caching_sha2_password, sha256_password); hasło nie zostało wysłane");

// A certificate's SHA-1 fingerprint as typed (hex, with or without colons)
// in the form the client library compares: 40 hex digits. Connector/C 3.3
// compares SHA-1 fingerprints only; any other text would never match, so it
// is refused here, saying why. Empty when none is given.
QByteArray FingerprintParam(const QString& text)
{
    QString digits = text.trimmed();
    digits.remove(QLatin1Char(':'));
    if (digits.isEmpty())
        return QByteArray();
    if (digits.size() != 40 || !AllAsciiDigits(digits, true))
        throw Exception(QStringLiteral("Nieprawidłowy odcisk certyfikatu serwera (oczekiwany SHA-1: 40 cyfr "
                                       "szesnastkowych, np. z openssl x509 -noout -fingerprint -sha1): %1")
                            .arg(text.trimmed()));
    return digits.toLatin1();
}

// The lock waits of the session: without them a table locked by another
// session (LOCK TABLES, ALTER TABLE) holds the run, and the window, for a
// day.
QByteArray LockWaitCommand(unsigned seconds)
{
    return QByteArrayLiteral("SET SESSION lock_wait_timeout = ") + QByteArray::number(seconds)
           + QByteArrayLiteral(", innodb_lock_wait_timeout = ") + QByteArray::number(seconds);
}

// Our own character set for the session, checked before the first statement
// of ours: the server's init_connect may have set another for an account
// without SUPER (SET NAMES latin1 stores cp1250's letters as others; under
// gbk, big5 or sjis a byte before an escaped quote takes the backslash into
// a character of its own, and the quote ends the literal). The reason when
// the session does not speak cp1250 after all; empty when it does.
QString Cp1250SessionProblem(MYSQL* mysql)
{
    if (mysql_set_character_set(mysql, "cp1250") != 0)
        return FromCp1250(QByteArray(mysql_error(mysql)));
    const QByteArray query = "SELECT @@character_set_client, @@character_set_connection, @@character_set_results";
    if (mysql_real_query(mysql, query.constData(), static_cast<unsigned long>(query.size())) != 0)
        return FromCp1250(QByteArray(mysql_error(mysql)));
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(mysql), &mysql_free_result);
    MYSQL_ROW row = result && mysql_num_fields(result.get()) == 3 ? mysql_fetch_row(result.get()) : nullptr;
    if (!row)
        return QStringLiteral("serwer nie podał zestawu znaków sesji");
    const char* const names[] = {"character_set_client", "character_set_connection", "character_set_results"};
    QStringList wrong;
    for (int i = 0; i < 3; ++i) {
        const QByteArray value = row[i] ? QByteArray(row[i]) : QByteArrayLiteral("NULL");
        if (value != "cp1250")
            wrong << QStringLiteral("%1 = %2").arg(QLatin1String(names[i]), QString::fromLatin1(value));
    }
    if (std::strcmp(mysql_character_set_name(mysql), "cp1250") != 0)
        wrong << QStringLiteral("biblioteka klienta: %1").arg(QLatin1String(mysql_character_set_name(mysql)));
    return wrong.join(QStringLiteral(", "));
}

// The fixed settings the session did not get, as "name = value"; empty
// when it has them all.
QString FixedSessionProblem(MYSQL* mysql)
{
    const QByteArray query =
        "SHOW SESSION VARIABLES WHERE Variable_name IN ('sql_select_limit', 'max_join_size', "
        "'tx_isolation', 'transaction_isolation')";
    if (mysql_real_query(mysql, query.constData(), static_cast<unsigned long>(query.size())) != 0)
        return FromCp1250(QByteArray(mysql_error(mysql)));
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(mysql), &mysql_free_result);
    if (!result || mysql_num_fields(result.get()) != 2)
        return QStringLiteral("serwer nie podał ustawień sesji");
    QStringList wrong;
    bool isolation = false;
    int seen = 0;
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
        const QByteArray name = row[0] ? QByteArray(row[0]).toLower() : QByteArray();
        const QByteArray value = row[1] ? QByteArray(row[1]) : QByteArrayLiteral("NULL");
        for (const auto& fixed : kFixedSettings) {
            if (name != fixed.name)
                continue;
            ++seen;
            isolation = isolation || name.endsWith("isolation");
            if (value != fixed.value)
                wrong << QStringLiteral("%1 = %2").arg(QString::fromLatin1(name), QString::fromLatin1(value));
        }
    }
    if (!isolation || seen < 3)
        wrong << QStringLiteral("serwer nie podał wszystkich ustawień sesji");
    return wrong.join(QStringLiteral(", "));
}

}  // namespace

// A number that no port can have is refused rather than wrapped around by
// the socket layer.
unsigned PortFromParam(const QString& text)
{
    const QString port = text.trimmed();
    if (port.isEmpty())
        return kDefaultPort;
    const QStringView digits = port.startsWith(QLatin1Char('+')) || port.startsWith(QLatin1Char('-'))
                                   ? QStringView(port).mid(1)
                                   : QStringView(port);
    if (digits.isEmpty() || !AllAsciiDigits(digits, false))
        return 0;
    bool ok = false;
    const qlonglong value = port.toLongLong(&ok);
    if (!ok || value < 1 || value > 65535)
        throw Exception(QStringLiteral("Nieprawidłowy numer portu: %1").arg(port));
    return static_cast<unsigned>(value);
}

namespace {

// Null for an empty value, so that the client library uses its default.
const char* OrNull(const QByteArray& value)
{
    return value.isEmpty() ? nullptr : value.constData();
}

// Calls AfterStatement (AfterConnect) of every observer whose statement
// (connect) was announced, also when it or a later observer failed.
class ObserverScope {
public:
    ObserverScope(Connection& connection, std::vector<StatementObserver*> observers)
        : connection_(connection), observers_(std::move(observers))
    {
    }
    // Not in the constructor: when an observer throws, the destructor must
    // still run.
    void Announce(const QByteArray& statement)
    {
        for (StatementObserver* observer : observers_) {
            ++announced_;
            observer->BeforeStatement(connection_, statement);
        }
    }
    void AnnounceConnect()
    {
        connect_ = true;
        for (StatementObserver* observer : observers_) {
            ++announced_;
            observer->BeforeConnect(connection_);
        }
    }
    ~ObserverScope()
    {
        for (std::size_t i = 0; i < announced_; ++i) {
            if (connect_)
                observers_[i]->AfterConnect(connection_);
            else
                observers_[i]->AfterStatement(connection_);
        }
    }
    ObserverScope(const ObserverScope&) = delete;
    ObserverScope& operator=(const ObserverScope&) = delete;

private:
    Connection& connection_;
    std::vector<StatementObserver*> observers_;
    std::size_t announced_ = 0;
    bool connect_ = false;
};

}  // namespace

unsigned Connection::lockWaitSeconds_ = Connection::kLockWaitSeconds;

Connection::Connection(QString name) : name_(std::move(name)) {}

Connection::~Connection()
{
    Close();
    const std::set<Query*> owned = std::move(owned_);
    owned_.clear();
    for (Query* query : owned) {
        query->DetachFromOwner();
        delete query;
    }
}

QString Connection::ParamValue(const QString& name) const
{
    const QString prefix = name + QLatin1Char('=');
    for (const QString& param : params_)
        if (param.startsWith(prefix, Qt::CaseInsensitive))
            return param.mid(prefix.size());
    return QString();
}

// What a login needs, read from the parameters before the server is
// contacted.
struct Connection::LoginSettings {
    QByteArray host;
    QByteArray database;
    QByteArray user;
    unsigned port = 0;
    QList<QByteArray> passwords;  // each form to try, in order
    QByteArray lockWaits;
    QByteArray caFile;  // certificate checks, off unless asked for
    QByteArray fingerprint;
    QByteArray socket;      // the server's local socket (or pipe); empty: the library's own
    unsigned protocol = 0;  // MYSQL_PROTOCOL_DEFAULT unless asked for
    QByteArray allowedPlugins;

    LoginSettings() = default;
    LoginSettings(const LoginSettings&) = delete;
    LoginSettings& operator=(const LoginSettings&) = delete;
    LoginSettings(LoginSettings&&) = default;
    ~LoginSettings()
    {
        for (QByteArray& password : passwords)
            Wipe(password);
    }
};

namespace {

// The server checks the password's bytes as they were when it was set, in
// the character set of whoever set it: cp1250 like ours, or UTF-8 as most
// tools send today. Letters beyond ASCII differ between the two. One that
// cp1250 cannot hold was set in UTF-8.
QList<QByteArray> PasswordForms(const QString& password)
{
    QList<QByteArray> forms;
    if (FirstOutsideCp1250(password).isEmpty())
        forms.append(ToCp1250(password));
    const QByteArray utf8 = password.toUtf8();
    if (forms.isEmpty() || utf8 != forms.front())
        forms.append(utf8);
    return forms;
}

}  // namespace

Connection::LoginSettings Connection::ReadLoginSettings() const
{
    const QString charset = ParamValue(QStringLiteral("CharacterSet")).trimmed();
    // Every text is converted through cp1250 on our side, so the server must
    // speak it too.
    if (!charset.isEmpty() && charset.compare(QStringLiteral("cp1250"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Nieobsługiwany zestaw znaków połączenia: %1").arg(charset));
    LoginSettings login;
    login.port = PortFromParam(ParamValue(QStringLiteral("Port")));
    login.host = NameInCp1250(QStringLiteral("Server"));
    login.database = NameInCp1250(QStringLiteral("Database"));
    login.user = NameInCp1250(QStringLiteral("User_Name"));
    login.passwords = PasswordForms(ParamValue(QStringLiteral("Password")));
    login.lockWaits = LockWaitCommand(lockWaitSeconds_);
    login.caFile = QFile::encodeName(ParamValue(QStringLiteral("SslCa")).trimmed());
    login.fingerprint = FingerprintParam(ParamValue(QStringLiteral("SslFingerprint")));
    login.socket = QFile::encodeName(ParamValue(QStringLiteral("Socket")).trimmed());
    const QString protocol = ParamValue(QStringLiteral("Protocol")).trimmed().toUpper();
    if (protocol == QLatin1String("TCP"))
        login.protocol = MYSQL_PROTOCOL_TCP;
    else if (protocol == QLatin1String("SOCKET"))
        login.protocol = MYSQL_PROTOCOL_SOCKET;
    else if (!protocol.isEmpty())
        throw Exception(QStringLiteral("Nieobsługiwany protokół połączenia: %1").arg(protocol));
    login.allowedPlugins =
        kProofPlugins + (UseOwnSha2Logins() ? QByteArray(kSha2Plugins) : QByteArray()) + RefusedPluginNames();
    return login;
}

namespace {

// A client handle with every option of our sessions, not yet connected.
MYSQL* NewClient(const Connection::LoginSettings& login)
{
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql)
        throw EDatabaseError(QStringLiteral("Brak pamięci na połączenie z bazą danych"), 0);
    // Never reconnect behind our back: a new session would have lost the
    // transaction and the temporary tables.
    // A plain one-byte bool: MySQL 8's client library has no my_bool,
    // and Connector/C reads the same single byte.
    bool reconnect = false;
    unsigned timeout = kConnectTimeoutSeconds;
    // TLS whenever the server offers it, plain when it offers none
    // (Connector/C 3.3 refuses such a server only when asked to check
    // its certificate). Unless the operator gives a CA file or the
    // certificate's fingerprint, the certificate is not checked: billing
    // servers carry ones of their own making. TLS then keeps the session
    // from anyone listening, not from an impostor of the server, who
    // could still ask caching_sha2 or sha256 for the password inside its
    // own TLS or under its own key. With a check, a server without TLS
    // or with another certificate is left before the login is sent.
    bool tls = true;
    bool verify = !login.caFile.isEmpty();
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "cp1250");
    mysql_options(mysql, MYSQL_OPT_RECONNECT, &reconnect);
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(mysql, MYSQL_OPT_SSL_ENFORCE, &tls);
    mysql_options(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    if (login.protocol != 0)
        mysql_options(mysql, MYSQL_OPT_PROTOCOL, &login.protocol);
    if (!login.caFile.isEmpty())
        mysql_optionsv(mysql, MYSQL_OPT_SSL_CA, login.caFile.constData());
    if (!login.fingerprint.isEmpty())
        mysql_optionsv(mysql, MARIADB_OPT_TLS_PEER_FP, login.fingerprint.constData());
    if (PluginFolder().isEmpty() || mysql_options(mysql, MYSQL_PLUGIN_DIR, PluginFolder().constData()) != 0
        || mysql_optionsv(mysql, MARIADB_OPT_RESTRICTED_AUTH, login.allowedPlugins.constData()) != 0) {
        mysql_close(mysql);
        throw EDatabaseError(QStringLiteral("Biblioteka klienta MySQL nie pozwala ograniczyć sposobów logowania"), 0);
    }
    // The login packet carries mysql_native_password's proof, whatever the
    // server offers first: a server that wants caching_sha2_password or
    // sha256_password switches to it after that packet, when it is known
    // whether TLS is up (the library starts TLS while sending the packet).
    mysql_options(mysql, MYSQL_DEFAULT_AUTH, "mysql_native_password");
    // Run in order on the new session, before anything of ours.
    mysql_options(mysql, MYSQL_INIT_COMMAND, kSessionMode);
    mysql_options(mysql, MYSQL_INIT_COMMAND, login.lockWaits.constData());
    mysql_options(mysql, MYSQL_INIT_COMMAND, kSessionIsolation);
    mysql_options(mysql, MYSQL_INIT_COMMAND, kSessionReadLimits);
    return mysql;
}

// A session whose reads could return less than is there, or see what other
// sessions commit meanwhile, is closed before its first statement.
void RequireFixedSession(MYSQL* mysql)
{
    const QString problem = FixedSessionProblem(mysql);
    if (problem.isEmpty())
        return;
    mysql_close(mysql);
    throw EDatabaseError(QStringLiteral("Serwer nie pozwolił ustawić dla połączenia poziomu izolacji transakcji "
                                        "REPEATABLE READ i odczytu bez ograniczeń liczby wierszy (%1). Odczyty "
                                        "mogłyby pominąć część danych, więc połączenie zostało zamknięte przed "
                                        "pierwszym poleceniem.")
                             .arg(problem),
                         0);
}

// A session that could not be set to cp1250 is closed before its first
// statement.
void RequireCp1250Session(MYSQL* mysql)
{
    const QString problem = Cp1250SessionProblem(mysql);
    if (problem.isEmpty())
        return;
    mysql_close(mysql);
    throw EDatabaseError(QStringLiteral("Serwer nie pozwolił ustawić zestawu znaków cp1250 dla połączenia (%1). "
                                        "Teksty zostałyby zapisane błędnie, więc połączenie zostało zamknięte przed "
                                        "pierwszym poleceniem.")
                             .arg(problem),
                         0);
}

}  // namespace

void Connection::Open()
{
    if (mysql_)
        return;
    const LoginSettings login = ReadLoginSettings();

    ObserverScope scope(*this, observers_);
    scope.AnnounceConnect();
    unsigned code = 0;
    QString text;
    for (const QByteArray& password : login.passwords) {
        MYSQL* mysql = NewClient(login);
        // No CLIENT_MULTI_STATEMENTS: one text is one statement.
        if (mysql_real_connect(mysql, OrNull(login.host), OrNull(login.user), password.constData(),
                               OrNull(login.database), login.port, OrNull(login.socket), 0)) {
            RequireFixedSession(mysql);
            RequireCp1250Session(mysql);
            mysql_ = mysql;
            inTransaction_ = false;
            return;
        }
        code = mysql_errno(mysql);
        text = FromCp1250(QByteArray(mysql_error(mysql)));
        if (code == kPluginNotAllowed)
            text = kRefusedPlugin;
        mysql_close(mysql);
        // Only a refused password is worth its other form.
        if (code != kAccessDenied)
            break;
    }
    throw EDatabaseError(QStringLiteral("Błąd MySQL %1: %2").arg(code).arg(text), code);
}

QByteArray Connection::NameInCp1250(const QString& param) const
{
    // The text would reach the server with '?' in place of the character,
    // and might name another database or user.
    const QString value = ParamValue(param);
    const QString outside = FirstOutsideCp1250(value);
    if (!outside.isEmpty())
        throw Exception(
            QStringLiteral("Parametr połączenia %1 zawiera znak, którego nie obsługuje kodowanie cp1250: %2")
                .arg(param, outside));
    return ToCp1250(value);
}

void Connection::Close()
{
    if (mysql_)
        mysql_close(mysql_);
    mysql_ = nullptr;
    inTransaction_ = false;
}

void Connection::StartTransaction()
{
    // A second BEGIN would silently commit the open transaction.
    if (inTransaction_)
        throw Exception(QStringLiteral("Transakcja jest już rozpoczęta"));
    Execute(QByteArrayLiteral("BEGIN"), false);
    inTransaction_ = true;
}

void Connection::Commit()
{
    Execute(QByteArrayLiteral("COMMIT"), false);
    inTransaction_ = false;
}

void Connection::Rollback()
{
    inTransaction_ = false;
    Execute(QByteArrayLiteral("ROLLBACK"), false);
}

std::unique_ptr<StatementResult> Connection::Execute(const QByteArray& statement, bool wantRows, long long keepRows)
{
    if (!mysql_)
        throw Exception(QStringLiteral("Brak połączenia z bazą danych %1").arg(name_));
    // One statement at a time: a second one sent meanwhile would read the
    // first one's answer.
    if (busy_)
        throw Exception(
            QStringLiteral("Połączenie %1 czeka jeszcze na wynik poprzedniego polecenia; nie można wysłać kolejnego")
                .arg(name_));
    ObserverScope scope(*this, observers_);
    scope.Announce(statement);
    std::unique_ptr<StatementResult> result;
    const bool ran = waiting_ ? RunWhileWaiting(statement, wantRows, keepRows, result)
                              : RunOnServer(statement, wantRows, keepRows, result);
    if (!ran)
        RaiseError();
    if (!wantRows)
        return nullptr;
    // A read the server answered with a warning holds a value the server
    // made up: hex() of a text over max_allowed_packet is NULL, a text read
    // as a number its leading digits.
    if (mysql_warning_count(mysql_) > 0)
        RaiseReadWarning();
    return result;
}

bool Connection::RunOnServer(const QByteArray& statement, bool wantRows, long long keepRows,
                             std::unique_ptr<StatementResult>& result)
{
    result = wantRows ? std::make_unique<StatementResult>() : nullptr;
    if (mysql_real_query(mysql_, statement.constData(), static_cast<unsigned long>(statement.size())) != 0)
        return false;
    // Rows that are not kept are not stored either: read one at a time and
    // dropped.
    const bool keepAll = wantRows && keepRows < 0;
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> read(
        keepAll ? mysql_store_result(mysql_) : mysql_use_result(mysql_), &mysql_free_result);
    if (!read && mysql_field_count(mysql_) != 0)
        return false;
    if (read) {
        const unsigned columns = mysql_num_fields(read.get());
        if (wantRows) {
            const MYSQL_FIELD* fields = mysql_fetch_fields(read.get());
            for (unsigned i = 0; i < columns; ++i) {
                result->columnNames.append(FromCp1250(QByteArray(fields[i].name, fields[i].name_length)));
                result->columnTypes.push_back(fields[i].type);
                result->columnFlags.push_back(fields[i].flags);
                result->columnCharsets.push_back(fields[i].charsetnr);
            }
            if (keepAll)
                result->rows.reserve(mysql_num_rows(read.get()));
        }
        while (MYSQL_ROW row = mysql_fetch_row(read.get())) {
            if (!wantRows || (!keepAll && static_cast<long long>(result->rows.size()) >= keepRows))
                continue;
            const unsigned long* lengths = mysql_fetch_lengths(read.get());
            std::vector<std::unique_ptr<QByteArray>> values;
            values.reserve(columns);
            for (unsigned i = 0; i < columns; ++i)
                values.push_back(row[i] ? std::make_unique<QByteArray>(row[i], static_cast<qsizetype>(lengths[i]))
                                        : nullptr);
            result->rows.push_back(std::move(values));
        }
        // Rows read one at a time end early on a failure (a broken
        // connection, a statement killed halfway).
        if (mysql_errno(mysql_) != 0)
            return false;
    }
    // Further results (a procedure's status) are drained to keep the
    // connection in step.
    while (mysql_more_results(mysql_)) {
        if (mysql_next_result(mysql_) > 0)
            return false;
        if (MYSQL_RES* extra = mysql_store_result(mysql_))
            mysql_free_result(extra);
    }
    return true;
}

bool Connection::RunWhileWaiting(const QByteArray& statement, bool wantRows, long long keepRows,
                                 std::unique_ptr<StatementResult>& result)
{
    // The connection is the worker's alone until it has ended: this thread
    // only calls the handler meanwhile.
    std::future<bool> ran =
        std::async(std::launch::async, [&] { return RunOnServer(statement, wantRows, keepRows, result); });
    busy_ = true;
    std::exception_ptr failure;
    while (ran.wait_for(waitingEvery_) != std::future_status::ready) {
        if (failure)
            continue;
        try {
            waiting_();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    busy_ = false;
    const bool ok = ran.get();
    if (failure) {
        result.reset();
        std::rethrow_exception(failure);
    }
    return ok;
}

void Connection::SetWaitingHandler(std::function<void()> waiting, std::chrono::milliseconds every)
{
    waiting_ = std::move(waiting);
    waitingEvery_ = every;
}

QByteArray Connection::QuoteString(const QString& text) const
{
    QByteArray quoted;
    AppendQuoted(quoted, text);
    return quoted;
}

void Connection::AppendQuoted(QByteArray& out, const QString& text) const
{
    if (!mysql_) {
        out += QuoteStringOffline(text);
        return;
    }
    const QByteArray bytes = ToCp1250(text);
    // The escaped text takes at most twice the bytes and a terminating zero.
    thread_local QByteArray escaped;
    if (escaped.size() < bytes.size() * 2 + 1)
        escaped.resize(bytes.size() * 2 + 1);
    const unsigned long length =
        mysql_real_escape_string(mysql_, escaped.data(), bytes.constData(), static_cast<unsigned long>(bytes.size()));
    out += '\'';
    out.append(escaped.constData(), static_cast<qsizetype>(length));
    out += '\'';
}

QByteArray Connection::QuoteStringOffline(const QString& text)
{
    QByteArray quoted;
    AppendTextLiteral(quoted, text);
    return quoted;
}

void Connection::AddObserver(StatementObserver* observer)
{
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Connection::RemoveObserver(StatementObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Connection::Adopt(Query* query)
{
    owned_.insert(query);
}

void Connection::Release(Query* query)
{
    owned_.erase(query);
}

unsigned long Connection::ThreadId() const
{
    return mysql_ ? mysql_thread_id(mysql_) : 0;
}

void Connection::Cancel()
{
    if (mysql_)
        mariadb_cancel(mysql_);
}

void Connection::RaiseReadWarning() const
{
    const QByteArray query = "SHOW WARNINGS";
    unsigned code = 0;
    QStringList warnings;
    if (mysql_real_query(mysql_, query.constData(), static_cast<unsigned long>(query.size())) == 0) {
        std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(mysql_), &mysql_free_result);
        while (MYSQL_ROW row =
                   result && mysql_num_fields(result.get()) == 3 ? mysql_fetch_row(result.get()) : nullptr) {
            if (code == 0 && row[1])
                code = QByteArray(row[1]).toUInt();
            warnings << QStringLiteral("%1 %2: %3")
                            .arg(FromCp1250(QByteArray(row[0] ? row[0] : "")),
                                 FromCp1250(QByteArray(row[1] ? row[1] : "")),
                                 FromCp1250(QByteArray(row[2] ? row[2] : "")));
        }
    }
    if (warnings.isEmpty())
        warnings << QStringLiteral("(serwer nie podał treści)");
    throw EDatabaseError(QStringLiteral("Serwer odczytał dane z ostrzeżeniem, więc odczytane wartości mogą nie być "
                                        "tymi, które są zapisane: %1")
                             .arg(warnings.join(QStringLiteral("; "))),
                         code);
}

void Connection::RaiseError() const
{
    const unsigned code = mysql_errno(mysql_);
    throw EDatabaseError(QStringLiteral("Błąd MySQL %1: %2").arg(code).arg(FromCp1250(QByteArray(mysql_error(mysql_)))),
                         code);
}

}  // namespace harvoln
