#include "Sha2Login.h"

#include "Cp1250.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <errmsg.h>
#include <mysql.h>
// On Windows the client library's plugin header names HANDLE without
// including the header that declares it. (MinGW's C++ library has defined
// NOMINMAX already.)
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif
#include <mysql/plugin_auth.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdarg>
#include <memory>

// Debian 12's mysql/client_plugin.h includes a header the package lacks
// (ma_compress.h), so the little we need of it is declared here, as
// Connector/C 3.3 has it.
struct st_mysql_client_plugin;
extern "C" st_mysql_client_plugin* mysql_client_register_plugin(MYSQL* mysql, st_mysql_client_plugin* plugin);
extern "C" st_mysql_client_plugin* mysql_load_plugin(MYSQL* mysql, const char* name, int type, int argc, ...);

namespace harvoln {
namespace {

constexpr int kAuthenticationPluginType = 2;  // MYSQL_CLIENT_AUTHENTICATION_PLUGIN
constexpr unsigned kAuthenticationPluginInterface = 0x0100;

// st_mysql_client_plugin_AUTHENTICATION.
struct AuthenticationPlugin {
    int type;
    unsigned int interfaceVersion;
    const char* name;
    const char* author;
    const char* description;
    unsigned int version[3];
    const char* license;
    void* mysqlApi;
    int (*init)(char*, size_t, int, va_list);
    int (*deinit)();
    int (*options)(const char* option, const void*);
    int (*authenticateUser)(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql);
};

constexpr int kScrambleLength = 20;
// caching_sha2_password's answers to the proof of the password.
constexpr unsigned char kProofAccepted = 3;
constexpr unsigned char kFullAuthentication = 4;
// What each plugin sends to ask for the server's RSA key.
constexpr unsigned char kCachingSha2KeyRequest = 2;
constexpr unsigned char kSha256KeyRequest = 1;

// The library keeps our message as the connection's error; Connection reads
// it back as cp1250.
int Fail(MYSQL* mysql, const QString& text)
{
    const QByteArray bytes = ToCp1250(text);
    mysql->methods->set_error(mysql, CR_AUTH_PLUGIN_ERR, "HY000", "%s", bytes.constData());
    return CR_ERROR;
}

int Send(MYSQL_PLUGIN_VIO* vio, const QByteArray& bytes)
{
    return vio->write_packet(vio, reinterpret_cast<const unsigned char*>(bytes.constData()),
                             static_cast<int>(bytes.size()))
                   == 0
               ? CR_OK
               : CR_ERROR;
}

// The bytes given to mysql_real_connect.
QByteArray Password(const MYSQL* mysql)
{
    return mysql->passwd ? QByteArray(mysql->passwd) : QByteArray();
}

// Not the library's own flag, which stays set when TLS was asked for and the
// server offered none: whether this session's bytes really go through TLS.
bool TlsIsUp(MYSQL* mysql)
{
    return mysql_get_ssl_cipher(mysql) != nullptr;
}

bool ReadScramble(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql, QByteArray& scramble)
{
    unsigned char* packet = nullptr;
    const int length = vio->read_packet(vio, &packet);
    if (length < 0)
        return false;
    if (length < kScrambleLength) {
        Fail(mysql, QStringLiteral("Serwer przysłał niepełne dane do logowania"));
        return false;
    }
    scramble = QByteArray(reinterpret_cast<const char*>(packet), kScrambleLength);
    return true;
}

// The proof that caching_sha2_password's server checks against its cache:
// SHA256(password) XOR SHA256(SHA256(SHA256(password)), scramble).
QByteArray Proof(const QByteArray& password, const QByteArray& scramble)
{
    const QByteArray once = QCryptographicHash::hash(password, QCryptographicHash::Sha256);
    const QByteArray twice = QCryptographicHash::hash(once, QCryptographicHash::Sha256);
    const QByteArray mixed = QCryptographicHash::hash(twice + scramble, QCryptographicHash::Sha256);
    QByteArray proof = once;
    for (qsizetype i = 0; i < proof.size(); ++i)
        proof[i] = static_cast<char>(proof[i] ^ mixed[i]);
    return proof;
}

// Asks for the server's RSA key and sends the password (with its zero,
// mixed with the scramble) encrypted with it. Anything but an RSA key ends
// the login with nothing sent.
int SendUnderServerKey(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql, const QByteArray& scramble, unsigned char keyRequest)
{
    if (vio->write_packet(vio, &keyRequest, 1) != 0)
        return CR_ERROR;
    unsigned char* packet = nullptr;
    const int length = vio->read_packet(vio, &packet);
    if (length < 0)
        return CR_ERROR;
    std::unique_ptr<BIO, decltype(&BIO_free)> pem(BIO_new_mem_buf(packet, length), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        pem ? PEM_read_bio_PUBKEY(pem.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    ERR_clear_error();
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        return Fail(
            mysql, QStringLiteral("Serwer nie przysłał klucza RSA do zaszyfrowania hasła (hasło nie zostało wysłane)"));

    QByteArray plain = Password(mysql) + '\0';
    for (qsizetype i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(plain[i] ^ scramble[i % kScrambleLength]);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                        &EVP_PKEY_CTX_free);
    const auto* in = reinterpret_cast<const unsigned char*>(plain.constData());
    const auto inLength = static_cast<size_t>(plain.size());
    size_t outLength = 0;
    QByteArray encrypted;
    bool done = context && EVP_PKEY_encrypt_init(context.get()) > 0
                && EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) > 0
                && EVP_PKEY_encrypt(context.get(), nullptr, &outLength, in, inLength) > 0;
    if (done) {
        encrypted.resize(static_cast<qsizetype>(outLength));
        done = EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(encrypted.data()), &outLength, in,
                                inLength)
               > 0;
        encrypted.truncate(static_cast<qsizetype>(outLength));
    }
    OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
    ERR_clear_error();
    if (!done)
        return Fail(mysql, QStringLiteral("Nie mogę zaszyfrować hasła kluczem serwera (hasło nie zostało wysłane)"));
    return Send(vio, encrypted);
}

// The password with its terminating zero, as typed: only inside TLS that is
// up.
int SendInsideTls(MYSQL_PLUGIN_VIO* vio, const QByteArray& password)
{
    QByteArray typed = password + '\0';
    const int answer = Send(vio, typed);
    OPENSSL_cleanse(typed.data(), static_cast<size_t>(typed.size()));
    return answer;
}

// The full password when the server asks for it: inside TLS as typed,
// otherwise under the server's RSA key. Whether TLS is up is asked only
// now: the client library starts TLS while it sends the login packet, which
// may carry our first answer.
int SendFullPassword(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql, const QByteArray& scramble, unsigned char keyRequest)
{
    if (TlsIsUp(mysql))
        return SendInsideTls(vio, Password(mysql));
    return SendUnderServerKey(vio, mysql, scramble, keyRequest);
}

// MySQL 8's default. The proof first, whatever the channel: a server whose
// cache holds the password lets the client in on it (3). Otherwise it asks
// for the full password (4).
int CachingSha2Login(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql)
{
    QByteArray scramble;
    if (!ReadScramble(vio, mysql, scramble))
        return CR_ERROR;
    const QByteArray password = Password(mysql);
    if (password.isEmpty())
        return Send(vio, QByteArray());
    if (Send(vio, Proof(password, scramble)) != CR_OK)
        return CR_ERROR;
    unsigned char* packet = nullptr;
    const int length = vio->read_packet(vio, &packet);
    if (length < 0)
        return CR_ERROR;
    if (length == 1 && packet[0] == kProofAccepted)
        return CR_OK;
    if (length != 1 || packet[0] != kFullAuthentication)
        return Fail(mysql, QStringLiteral("Serwer odpowiedział na logowanie w nieznany sposób"));
    return SendFullPassword(vio, mysql, scramble, kCachingSha2KeyRequest);
}

// The server asks for the full password at once. Connection names
// mysql_native_password in its login packet, so the server switches to
// this plugin after that packet, when the channel is known; run on the
// login packet itself, TLS would not yet be up and the key would be asked
// for, which a server inside TLS refuses as a wrong password: never the
// password outside TLS.
int Sha256Login(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql)
{
    QByteArray scramble;
    if (!ReadScramble(vio, mysql, scramble))
        return CR_ERROR;
    if (Password(mysql).isEmpty())
        return Send(vio, QByteArray());
    return SendFullPassword(vio, mysql, scramble, kSha256KeyRequest);
}

// In place of a plugin we do not use: says so, naming it (the client
// library's own refusal names it from a buffer that holds other bytes by
// then), and sends nothing.
template <const char* kName, bool kReadable>
int RefusePlugin(MYSQL_PLUGIN_VIO*, MYSQL* mysql)
{
    return Fail(mysql, kReadable ? QStringLiteral("Serwer zażądał logowania sposobem %1, który wysyła hasło "
                                                  "czytelnie; program go nie używa (hasło nie zostało wysłane)")
                                       .arg(QLatin1String(kName))
                                 : QStringLiteral("Serwer zażądał logowania sposobem %1, którego program nie "
                                                  "używa (hasło nie zostało wysłane)")
                                       .arg(QLatin1String(kName)));
}

template <const char* kName, bool kReadable>
AuthenticationPlugin refusal = {
    kAuthenticationPluginType,
    kAuthenticationPluginInterface,
    kName,
    "HARVOLN",
    "refused by HARVOLN",
    {1, 0, 0},
    "HARVOLN",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    RefusePlugin<kName, kReadable>,
};

// Those that send the password as typed, and others servers ask for.
constexpr char kClearPassword[] = "mysql_clear_password";
constexpr char kDialog[] = "dialog";
constexpr char kGssapi[] = "auth_gssapi_client";
constexpr char kWindows[] = "authentication_windows_client";
constexpr char kLdapSasl[] = "authentication_ldap_sasl_client";
constexpr char kKerberos[] = "authentication_kerberos_client";
constexpr char kParsec[] = "parsec";
AuthenticationPlugin* const kRefusals[] = {
    &refusal<kClearPassword, true>, &refusal<kDialog, true>,    &refusal<kGssapi, false>, &refusal<kWindows, false>,
    &refusal<kLdapSasl, false>,     &refusal<kKerberos, false>, &refusal<kParsec, false>,
};

AuthenticationPlugin cachingSha2Plugin = {
    kAuthenticationPluginType,
    kAuthenticationPluginInterface,
    "caching_sha2_password",
    "HARVOLN",
    "caching_sha2_password: the password only inside TLS or under the server's RSA key",
    {1, 0, 0},
    "HARVOLN",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    CachingSha2Login,
};

AuthenticationPlugin sha256Plugin = {
    kAuthenticationPluginType,
    kAuthenticationPluginInterface,
    "sha256_password",
    "HARVOLN",
    "sha256_password: the password only inside TLS or under the server's RSA key",
    {1, 0, 0},
    "HARVOLN",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    Sha256Login,
};

struct Registered {
    bool sha2 = false;
    QByteArray refusals;  // their names, each after a comma
};

Registered Register()
{
    Registered registered;
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql)
        return registered;
    const auto add = [mysql](AuthenticationPlugin* plugin) {
        return mysql_client_register_plugin(mysql, reinterpret_cast<st_mysql_client_plugin*>(plugin)) != nullptr;
    };
    registered.sha2 = add(&cachingSha2Plugin) && add(&sha256Plugin);
    // A name the library has a plugin of already (one loaded before us)
    // stays out of the allowed list.
    for (AuthenticationPlugin* plugin : kRefusals)
        if (add(plugin))
            registered.refusals += QByteArray(",") + plugin->name;
    // The one plugin of the library's folder that we allow, loaded now:
    // each session is given a folder without plugins (Connection.cpp).
    // Without it, accounts of client_ed25519 cannot log in.
    mysql_load_plugin(mysql, "client_ed25519", kAuthenticationPluginType, 0);
    mysql_close(mysql);
    return registered;
}

const Registered& Registration()
{
    static const Registered registered = Register();
    return registered;
}

}  // namespace

bool UseOwnSha2Logins()
{
    return Registration().sha2;
}

QByteArray RefusedPluginNames()
{
    return Registration().refusals;
}

}  // namespace harvoln
