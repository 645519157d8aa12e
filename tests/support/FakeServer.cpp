/*
 * Plays a MySQL or MariaDB server for tests of a client's login, following a script that fixes the
 * greeting, the answer to the login and the account's data. A background thread accepts one client
 * at a time and leads it through Talk: greeting, first packet, TLS if requested, the scripted
 * answer, then statements for a client that got in. What clients send is recorded under mutex_,
 * and the accessors return copies, so a test can read them while the thread runs. Finish() ends
 * and joins the thread; the destructor calls it too.
 */
#include "support/FakeServer.h"

#include <QCryptographicHash>

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>

namespace harvoln::test {
namespace {

// How long the server waits for a client's next bytes before it gives up.
constexpr int kSilenceMs = 10000;

// Capability bits of the greeting.
constexpr quint32 kLongPassword = 1;  // also: "a MySQL server", which keeps MariaDB's extras out
constexpr quint32 kLongFlag = 4;
constexpr quint32 kConnectWithDb = 8;
constexpr quint32 kProtocol41 = 512;
constexpr quint32 kSsl = 2048;
constexpr quint32 kTransactions = 8192;
constexpr quint32 kSecureConnection = 32768;
constexpr quint32 kMultiResults = 1u << 17;
constexpr quint32 kPluginAuth = 1u << 19;
constexpr quint32 kPluginAuthLenencData = 1u << 21;

// Writes the lowest byte first and drops what does not fit: 1045 (0x0415) in two bytes becomes
// 0x15 0x04.
void AppendLittleEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Protocol version 10, as MariaDB and MySQL greet: the server's version,
// its 20-byte scramble in two parts and the plugin it offers first.
QByteArray Greeting(bool offerTls, const QByteArray& version, const QByteArray& scramble, const QByteArray& plugin)
{
    const quint32 capabilities = kLongPassword | kLongFlag | kConnectWithDb | kProtocol41 | kTransactions
                                 | kSecureConnection | kMultiResults | kPluginAuth | kPluginAuthLenencData
                                 | (offerTls ? kSsl : 0);
    QByteArray greeting;
    greeting.append('\x0a');
    greeting.append(version + '\0');
    AppendLittleEndian(greeting, 42, 4);  // connection id
    greeting.append(scramble.left(8));
    greeting.append('\0');
    // The capability bits travel in two halves, the upper one further down: kPluginAuth, bit 19,
    // arrives there as bit 3.
    AppendLittleEndian(greeting, capabilities & 0xFFFF, 2);
    greeting.append('\x08');             // latin1
    AppendLittleEndian(greeting, 2, 2);  // autocommit
    AppendLittleEndian(greeting, capabilities >> 16, 2);
    greeting.append(static_cast<char>(21));  // scramble length with its zero
    greeting.append(QByteArray(10, '\0'));
    // 8 bytes above, 12 here and the zero make up the 21 announced.
    greeting.append(scramble.mid(8, 12) + '\0');
    greeting.append(plugin + '\0');
    return greeting;
}

// A new scramble, as MySQL makes one for each connection: 20 printable
// bytes, never a zero.
QByteArray NewScramble()
{
    unsigned char random[20];
    if (RAND_bytes(random, sizeof random) != 1)
        throw std::runtime_error("no random bytes for the scramble");
    QByteArray scramble;
    // Maps a byte into 0x21 to 0x7E: 255 % 94 is 67, which gives 0x64, the letter d. A zero would
    // end the scramble early for a client that reads it as zero-ended text.
    for (const unsigned char byte : random)
        scramble.append(static_cast<char>(0x21 + byte % 94));
    return scramble;
}

// What the client's login packet (after TLS, if any) holds.
struct LoginPacket {
    QByteArray user;
    QByteArray authData;
    // Stays empty when the client does not announce kPluginAuth.
    QByteArray plugin;
};

// Moves a cursor over the fields behind the 32 fixed bytes: user, authentication data, database,
// plugin. Each field's length decides where the next starts, so none can be left out. A packet
// shorter than 32 bytes gives an empty login, and fields cut off by the packet's end come back
// short or empty.
LoginPacket ParseLogin(const QByteArray& packet)
{
    LoginPacket login;
    if (packet.size() < 32)
        return login;
    // The bytes go through quint8 because char may be signed and would spread its sign over the
    // higher bits. The top byte is widened to quint32 first, as a shift by 24 could otherwise
    // reach an int's sign bit.
    const quint32 capabilities = static_cast<quint8>(packet[0]) | (static_cast<quint8>(packet[1]) << 8)
                                 | (static_cast<quint8>(packet[2]) << 16)
                                 | (static_cast<quint32>(static_cast<quint8>(packet[3])) << 24);
    qsizetype at = 32;
    // Takes the text up to the next zero and steps past that zero. Without one it takes the rest,
    // and the cursor ends up beyond the packet, where later reads find nothing.
    const auto zeroEnded = [&] {
        qsizetype end = packet.indexOf('\0', at);
        if (end < 0)
            end = packet.size();
        const QByteArray text = packet.mid(at, end - at);
        at = end + 1;
        return text;
    };
    login.user = zeroEnded();
    if (capabilities & (kPluginAuthLenencData | kSecureConnection)) {
        // A length below 251 takes one byte, as any login's data does.
        const qsizetype length = at < packet.size() ? static_cast<quint8>(packet[at]) : 0;
        login.authData = packet.mid(at + 1, length);
        at += 1 + length;
    } else {
        login.authData = zeroEnded();
    }
    // The database name is not kept, but it must be stepped over or it would be read as the
    // plugin's name.
    if (capabilities & kConnectWithDb)
        zeroEnded();
    if (capabilities & kPluginAuth)
        login.plugin = zeroEnded();
    return login;
}

// caching_sha2_password's fast check: the proof, freed of the scramble,
// hashes to SHA256(SHA256(password)), all the server's cache holds.
bool ProofMatches(const QByteArray& proof, const QByteArray& password, const QByteArray& scramble)
{
    const auto sha256 = [](const QByteArray& bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    };
    const QByteArray stored = sha256(sha256(password));
    const QByteArray mask = sha256(stored + scramble);
    if (proof.size() != mask.size())
        return false;
    // The client sent SHA256(password) xor mask, so applying the same mask again leaves
    // SHA256(password), whose hash has to equal `stored`. The size check above keeps mask[i] in
    // range.
    QByteArray once = proof;
    for (qsizetype i = 0; i < once.size(); ++i)
        once[i] = static_cast<char>(once[i] ^ mask[i]);
    return sha256(once) == stored;
}

// The client's TLS request: the login packet's fixed part alone, with the
// TLS capability.
bool IsTlsRequest(const QByteArray& packet)
{
    // kSsl is 2048, so it lies in the second byte, as 8. The size tells the request from a login,
    // which goes on with the user's name.
    return packet.size() == 32 && (static_cast<quint8>(packet[1]) & (kSsl >> 8));
}

// The client's password encrypted with the server's key: decrypted, and the
// scramble it was mixed with taken off again.
QByteArray Decrypt(EVP_PKEY* key, const QByteArray& encrypted, const QByteArray& scramble)
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(key, nullptr),
                                                                        &EVP_PKEY_CTX_free);
    size_t length = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(encrypted.constData());
    if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) <= 0
        || EVP_PKEY_decrypt(context.get(), nullptr, &length, in, static_cast<size_t>(encrypted.size())) <= 0)
        return QByteArray();
    // The first decrypt call, without an output buffer, gave only an upper bound for the size. The
    // second one sets the true length, to which the text is then cut.
    QByteArray plain(static_cast<qsizetype>(length), '\0');
    if (EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, in,
                         static_cast<size_t>(encrypted.size()))
        <= 0) {
        // OpenSSL keeps errors in a queue for each thread; left there, this one could be mistaken
        // for a failure of a later TLS call.
        ERR_clear_error();
        return QByteArray();
    }
    plain.truncate(static_cast<qsizetype>(length));
    // The scramble repeats over longer texts: with 20 bytes, byte 20 is combined with scramble[0]
    // again. An empty scramble leaves the text as it is and keeps the remainder from dividing by
    // zero.
    for (qsizetype i = 0; i < plain.size() && !scramble.isEmpty(); ++i)
        plain[i] = static_cast<char>(plain[i] ^ scramble[i % scramble.size()]);
    return plain;
}

QByteArray Ok()
{
    QByteArray ok(3, '\0');        // OK, no rows, no key
    AppendLittleEndian(ok, 2, 2);  // autocommit
    AppendLittleEndian(ok, 0, 2);  // no warnings
    return ok;
}

// Sent twice in a result: after the column definitions and after the rows. The warnings come
// before the status here, the reverse of Ok().
QByteArray EndOfRows()
{
    QByteArray end("\xfe");
    AppendLittleEndian(end, 0, 2);
    AppendLittleEndian(end, 2, 2);
    return end;
}

// Puts a one-byte length before the text: "def" becomes 3, d, e, f, and an empty text a single
// zero byte.
void AppendText(QByteArray& out, const QByteArray& text)
{
    out.append(static_cast<char>(text.size()));  // shorter than 251
    out.append(text);
}

// A column of texts in utf8, named as asked.
QByteArray Column(const QByteArray& name)
{
    QByteArray column;
    AppendText(column, "def");
    for (int i = 0; i < 3; ++i)
        AppendText(column, QByteArray());  // schema, table, its original name
    AppendText(column, name);
    AppendText(column, QByteArray());
    column.append('\x0c');
    AppendLittleEndian(column, 33, 2);  // utf8
    AppendLittleEndian(column, 96, 4);
    column.append('\xfd');             // VAR_STRING
    AppendLittleEndian(column, 0, 2);  // flags
    column.append('\0');               // decimals
    AppendLittleEndian(column, 0, 2);
    return column;
}

QByteArray AccessDenied()
{
    QByteArray error;
    error.append('\xff');
    AppendLittleEndian(error, 1045, 2);
    error.append("#28000Access denied for user (fake server)");
    return error;
}

}  // namespace

FakeServer::FakeServer(Script script) : script_(std::move(script)), listener_(TcpSocket::Listen(4))
{
    cacheHoldsPassword_ = script_.cachedPassword;
    port_ = listener_.LocalPort();
    // Started last, because the thread reads script_, listener_ and cacheHoldsPassword_ at once.
    thread_ = std::thread([this] { Serve(); });
}

FakeServer::~FakeServer()
{
    Finish();
}

// The flag is looked at between clients, so a conversation under way first runs to its end, which
// can take kSilenceMs if the client stays connected and silent. The listener is closed only after
// the join because the thread uses it. Once joined, the thread is no longer joinable, so a second
// call does not join again.
void FakeServer::Finish()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    listener_.Close();
}

QByteArray FakeServer::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

int FakeServer::Connections() const
{
    std::lock_guard lock(mutex_);
    // Talk adds one entry for each client it could greet, an empty one if nothing came back, so
    // silent clients count too.
    return static_cast<int>(firstPackets_.size());
}

QList<QByteArray> FakeServer::FirstPackets() const
{
    std::lock_guard lock(mutex_);
    return firstPackets_;
}

void FakeServer::Serve()
{
    while (!stop_) {
        // The short wait bounds how long an idle server takes to notice stop_.
        if (!listener_.WaitReadable(50))
            continue;
        const TcpSocket client = listener_.Accept();
        if (client.Valid())
            Talk(client);
    }
}

QByteArray FakeServer::ReceivedInsideTls() const
{
    std::lock_guard lock(mutex_);
    return insideTls_;
}

// An entry is empty when a packet could not be decrypted.
QList<QByteArray> FakeServer::DecryptedWithKey() const
{
    std::lock_guard lock(mutex_);
    return decrypted_;
}

QList<QByteArray> FakeServer::Statements() const
{
    std::lock_guard lock(mutex_);
    return statements_;
}

// Holds one word for each Mysql8Login attempt that came to a decision: empty, fast, tls, rsa or
// denied. A client that leaves halfway adds none, and neither do the other scripted answers.
QStringList FakeServer::Logins() const
{
    std::lock_guard lock(mutex_);
    return logins_;
}

void FakeServer::RecordLogin(const QString& how)
{
    std::lock_guard lock(mutex_);
    logins_.append(how);
}

QList<QByteArray> FakeServer::PluginAnswers() const
{
    std::lock_guard lock(mutex_);
    return pluginAnswers_;
}

void FakeServer::Talk(const TcpSocket& client)
{
    // Once the client has started TLS, everything goes through it.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> tlsContext(nullptr, &SSL_CTX_free);
    std::unique_ptr<SSL, decltype(&SSL_free)> tls(nullptr, &SSL_free);
    // Frames a payload with three length bytes and the sequence number: the 7 bytes of Ok() sent
    // as packet 2 start with 7, 0, 0, 2. `tls` is captured by reference, so the same lambda
    // switches to TLS as soon as Talk sets it.
    const auto send = [&](quint8 sequence, const QByteArray& payload) {
        QByteArray packet;
        AppendLittleEndian(packet, static_cast<quint32>(payload.size()), 3);
        packet.append(static_cast<char>(sequence));
        packet.append(payload);
        if (tls)
            return SSL_write(tls.get(), packet.constData(), static_cast<int>(packet.size())) == packet.size();
        return client.SendAll(packet.constData(), static_cast<std::size_t>(packet.size()));
    };
    // Bytes of this connection not yet cut into packets.
    QByteArray pending;
    // The next packet's sequence number and payload; nothing when the
    // client closed or fell silent.
    const auto readPacket = [&]() -> std::optional<std::pair<quint8, QByteArray>> {
        for (;;) {
            // Four bytes are the header; the packet is cut off only when its whole payload is
            // there too. An empty payload is returned as an empty array, which differs from the
            // nothing returned for a lost client.
            if (pending.size() >= 4) {
                const int length = static_cast<quint8>(pending[0]) | (static_cast<quint8>(pending[1]) << 8)
                                   | (static_cast<quint8>(pending[2]) << 16);
                if (pending.size() >= 4 + length) {
                    const auto sequence = static_cast<quint8>(pending[3]);
                    QByteArray payload = pending.mid(4, length);
                    pending.remove(0, 4 + length);
                    return std::make_pair(sequence, payload);
                }
            }
            // Bytes OpenSSL has read off the socket already are not
            // announced by the socket again.
            if (!tls || !SSL_has_pending(tls.get())) {
                if (!client.WaitReadable(kSilenceMs))
                    return std::nullopt;
            }
            // Off the socket no more than the packet needs: the bytes after
            // a request for TLS are OpenSSL's to read.
            char buffer[4096];
            // First the rest of the header is fetched, then the rest of the payload: with 4 bytes
            // pending and a length of 100, 4 + 100 - 4 = 100. The result is above zero, since a
            // complete packet has returned already.
            qsizetype wanted = 4 - pending.size();
            if (wanted <= 0)
                wanted = 4
                         + (static_cast<quint8>(pending[0]) | (static_cast<quint8>(pending[1]) << 8)
                            | (static_cast<quint8>(pending[2]) << 16))
                         - pending.size();
            // A longer remainder takes several rounds: 5000 bytes arrive as at most 4096 and then
            // the rest.
            const auto size = static_cast<std::size_t>(std::min<qsizetype>(wanted, sizeof buffer));
            const std::ptrdiff_t got =
                tls ? SSL_read(tls.get(), buffer, static_cast<int>(size)) : client.Receive(buffer, size);
            if (got <= 0)
                return std::nullopt;
            {
                // Recorded before packets are cut, so headers and unfinished packets are included.
                // Bytes inside TLS are kept decrypted and apart; the handshake itself is read by
                // OpenSSL and appears in neither record.
                std::lock_guard lock(mutex_);
                (tls ? insideTls_ : received_).append(buffer, got);
            }
            pending.append(buffer, got);
        }
    };

    // Once a client is in: every statement answered with OK, the question
    // for the session's character sets with reportedCharset.
    const auto serveStatements = [&] {
        constexpr char kQuit = 1;
        constexpr char kQuery = 3;
        while (const auto command = readPacket()) {
            const QByteArray& packet = command->second;
            if (packet.isEmpty() || packet[0] == kQuit)
                return;
            if (packet[0] != kQuery) {
                // Sequence numbers start anew with each command: the client sends 0 and the answer
                // begins at 1.
                send(1, AccessDenied());
                continue;
            }
            const QByteArray statement = packet.mid(1);
            {
                std::lock_guard lock(mutex_);
                statements_.append(statement);
            }
            // The prefix must match in case and spacing; a statement written differently gets the
            // plain OK below.
            if (statement.startsWith("SHOW SESSION VARIABLES")) {
                // The session settings a client fixes, as it fixed them.
                quint8 next = 1;
                // The order is fixed: number of columns, their definitions, an end marker, the
                // rows, an end marker, each with the next sequence number.
                send(next++, QByteArray(1, 2));
                send(next++, Column("Variable_name"));
                send(next++, Column("Value"));
                send(next++, EndOfRows());
                const std::pair<QByteArray, QByteArray> settings[] = {{"max_join_size", "18446744073709551615"},
                                                                      {"sql_select_limit", "18446744073709551615"},
                                                                      {"tx_isolation", "REPEATABLE-READ"}};
                for (const auto& [name, value] : settings) {
                    QByteArray row;
                    AppendText(row, name);
                    AppendText(row, value);
                    send(next++, row);
                }
                send(next++, EndOfRows());
                continue;
            }
            if (!statement.startsWith("SELECT @@character_set_client")) {
                send(1, Ok());
                continue;
            }
            const QByteArray names[] = {"@@character_set_client", "@@character_set_connection",
                                        "@@character_set_results"};
            QByteArray row;
            quint8 next = 1;
            send(next++, QByteArray(1, static_cast<char>(std::size(names))));
            for (const QByteArray& name : names) {
                send(next++, Column(name));
                // The single row is put together while the columns go out, so that it has one
                // value for each; it is sent after the end marker.
                AppendText(row, QByteArray::fromStdString(script_.reportedCharset));
            }
            send(next++, EndOfRows());
            send(next++, row);
            send(next++, EndOfRows());
        }
    };

    const bool mysql8 = script_.answer == Answer::Mysql8Login;
    // Outside Mysql8Login the scramble is a constant of 20 letters, so what a client computes from
    // it is the same in each run.
    const QByteArray scramble = mysql8 ? NewScramble() : QByteArray("abcdefghijklmnopqrst");
    if (!send(0, mysql8 ? Greeting(script_.offerTls, "8.0.36-fake", scramble,
                                   QByteArray::fromStdString(script_.greetingPlugin))
                        : Greeting(script_.offerTls, "5.5.5-10.11.0-MariaDB-fake", scramble, "mysql_native_password")))
        return;
    auto first = readPacket();
    {
        std::lock_guard lock(mutex_);
        // For a client that uses TLS this is its bare request for it; the login that follows
        // inside is not added here. If the client sent nothing, an empty entry is stored.
        firstPackets_.append(first ? first->second : QByteArray());
    }
    if (!first || script_.answer == Answer::Hangup)
        return;
    if (script_.offerTls && IsTlsRequest(first->second)) {
        // The client's TLS bytes come from the socket itself now; what it
        // sends inside is recorded by readPacket.
        tlsContext.reset(SSL_CTX_new(TLS_server_method()));
        if (!tlsContext || SSL_CTX_use_certificate(tlsContext.get(), script_.certificate->Certificate()) != 1
            || SSL_CTX_use_PrivateKey(tlsContext.get(), script_.certificate->Key()) != 1)
            return;
        tls.reset(SSL_new(tlsContext.get()));
        SSL_set_fd(tls.get(), client.TlsHandle());
        if (SSL_accept(tls.get()) != 1) {
            // A client that checks the certificate may give up here.
            ERR_clear_error();
            return;
        }
        // The login proper comes only now, through TLS, and replaces the request.
        first = readPacket();
        if (!first)
            return;
    }
    // An answer carries the number after the client's last packet. The greeting is 0 and a plain
    // login 1, so the answer is 2; with a TLS request in between it is 3.
    quint8 sequence = first->first + 1;
    switch (script_.answer) {
        case Answer::SwitchPlugin: {
            QByteArray request("\xfe");
            // The added 1 copies the closing zero of c_str(), which separates the name from the
            // plugin's data.
            request.append(script_.plugin.c_str(), static_cast<qsizetype>(script_.plugin.size() + 1));
            request.append(script_.pluginData);
            if (!send(sequence, request))
                return;
            const bool caching = script_.plugin == "caching_sha2_password";
            const bool sha256 = script_.plugin == "sha256_password";
            const QByteArray keyRequest = caching ? QByteArray("\x02") : QByteArray("\x01");
            // Only the first 20 bytes take part in the decryption, so a closing zero in pluginData
            // does not disturb it.
            const QByteArray pluginScramble = script_.pluginData.left(20);
            bool keySent = false;
            // Whatever the client answers is recorded; it never gets in.
            while (const auto next = readPacket()) {
                const QByteArray& packet = next->second;
                {
                    std::lock_guard lock(mutex_);
                    pluginAnswers_.append(packet);
                }
                QByteArray reply;
                // The key is handed out once. Each packet after that is taken as a password
                // encrypted with it: it is decrypted, recorded and refused.
                if ((caching || sha256) && !keySent && packet == keyRequest) {
                    keySent = true;
                    reply = QByteArray("\x01") + script_.certificate->PublicKeyPem();
                } else {
                    if (keySent) {
                        std::lock_guard lock(mutex_);
                        decrypted_.append(Decrypt(script_.certificate->Key(), packet, pluginScramble));
                    }
                    reply = AccessDenied();
                }
                if (!send(next->first + 1, reply))
                    return;
            }
            return;
        }
        case Answer::AcceptLogin:
            // The login is accepted without looking at the user or the password.
            if (send(sequence, Ok()))
                serveStatements();
            return;
        case Answer::Mysql8Login: {
            const LoginPacket login = ParseLogin(first->second);
            const QByteArray& plugin = QByteArray::fromStdString(script_.plugin);
            const bool secure = tls != nullptr;
            // Sends a packet and takes the client's answer.
            const auto exchange = [&](const QByteArray& payload) -> std::optional<QByteArray> {
                if (!send(sequence, payload))
                    return std::nullopt;
                const auto answer = readPacket();
                if (!answer)
                    return std::nullopt;
                sequence = answer->first + 1;
                return answer->second;
            };
            std::optional<QByteArray> packet = login.authData;
            // A client that guessed another plugin, or named none, is asked to switch. Its first
            // data is dropped, and the new answer is made from the same scramble.
            if (login.plugin != plugin)
                packet = exchange("\xfe" + plugin + '\0' + scramble + '\0');
            if (!packet)
                return;
            {
                std::lock_guard lock(mutex_);
                pluginAnswers_.append(*packet);
            }
            // The full authentication: the password with its zero inside
            // TLS; without TLS only the request for the key is taken, and
            // then the password under it.
            QString how;
            // Nothing means the client is gone. An empty array means it asked for something other
            // than the key; since the comparison below expects at least the closing zero, that is
            // a refusal. Otherwise the result is the password as typed, with its zero.
            const auto fullPassword = [&](const QByteArray& answer, char keyRequest) -> std::optional<QByteArray> {
                if (secure) {
                    how = QStringLiteral("tls");
                    return answer;
                }
                if (answer != QByteArray(1, keyRequest))
                    return QByteArray();
                const std::optional<QByteArray> encrypted = exchange("\x01" + script_.certificate->PublicKeyPem());
                if (!encrypted)
                    return std::nullopt;
                how = QStringLiteral("rsa");
                const QByteArray plain = Decrypt(script_.certificate->Key(), *encrypted, scramble);
                // Taken only after exchange(), because readPacket locks mutex_ itself.
                std::lock_guard lock(mutex_);
                decrypted_.append(plain);
                return plain;
            };
            bool passed = false;
            if (packet->isEmpty() || *packet == QByteArray(1, '\0')) {
                how = QStringLiteral("empty");
                // An empty answer gets in only if the account's password is empty too.
                passed = script_.password.isEmpty();
            } else if (plugin == "caching_sha2_password" || plugin == "sha256_password") {
                const bool caching = plugin == "caching_sha2_password";
                bool cached = false;
                {
                    std::lock_guard lock(mutex_);
                    cached = caching && cacheHoldsPassword_;
                }
                std::optional<QByteArray> typed;
                // A proof is a SHA-256 hash, 32 bytes; another size goes on as an empty password
                // and is refused.
                if (caching && packet->size() != 32) {
                    typed = QByteArray();
                } else if (cached && ProofMatches(*packet, script_.password, scramble)) {
                    how = QStringLiteral("fast");
                    // The OK follows without a packet from the client in between, so the number is
                    // raised here: 2 for this packet, 3 for the OK.
                    passed = send(sequence++, "\x01\x03");
                } else if (caching) {
                    // The cache is empty or the proof is wrong, so the client has to send the
                    // password itself, or without TLS first ask for the key.
                    const std::optional<QByteArray> answer = exchange("\x01\x04");
                    if (!answer)
                        return;
                    typed = fullPassword(*answer, '\x02');
                } else {
                    typed = fullPassword(*packet, '\x01');
                }
                if (!passed) {
                    // Nothing was typed when the client left or the fast answer could not be sent;
                    // then no login is recorded.
                    if (!typed)
                        return;
                    passed = *typed == script_.password + '\0';
                    if (passed && caching) {
                        std::lock_guard lock(mutex_);
                        // Outlives this connection: a first login recorded as tls or rsa lets the
                        // next one with the same password pass as fast.
                        cacheHoldsPassword_ = true;
                    }
                }
            }
            RecordLogin(passed ? how : QStringLiteral("denied"));
            if (!passed) {
                send(sequence, AccessDenied());
                // Reads until the client closes or falls silent, so that anything it sends after
                // the refusal is still recorded.
                while (readPacket()) {
                }
                return;
            }
            if (send(sequence, Ok()))
                serveStatements();
            return;
        }
        case Answer::DenyAccess:
            send(sequence, AccessDenied());
            // As after a failed Mysql8Login, whatever follows the refusal is still read and
            // recorded.
            while (readPacket()) {
            }
            return;
        case Answer::Hangup:
            return;
    }
}

}  // namespace harvoln::test
