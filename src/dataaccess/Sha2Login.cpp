#include "Sha2Login.h"

#include "Cp1250.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <errmsg.h>
#include <mysql.h>
// On Windows the client library's plugin header names HANDLE without
// including the header that declares it.
#ifdef _WIN32
#define NOMINMAX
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
#include <optional>

// Debian 12's mysql/client_plugin.h includes a header the package lacks
// (ma_compress.h), so the little we need of it is declared here, as
// Connector/C 3.3 has it.
struct st_mysql_client_plugin;
extern "C" st_mysql_client_plugin* mysql_client_register_plugin(MYSQL* mysql, st_mysql_client_plugin* plugin);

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

// The start both plugins share: the scramble, then, inside TLS that is up,
// the password as typed, or nothing for an empty password. An answer when
// the login ends here; nothing when the plugin goes on.
std::optional<int> StartLogin(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql, QByteArray& scramble)
{
    if (!ReadScramble(vio, mysql, scramble))
        return CR_ERROR;
    const QByteArray password = Password(mysql);
    if (TlsIsUp(mysql))
        return Send(vio, password + '\0');
    if (password.isEmpty())
        return Send(vio, QByteArray());
    return std::nullopt;
}

int CachingSha2Login(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql)
{
    QByteArray scramble;
    if (const std::optional<int> answer = StartLogin(vio, mysql, scramble))
        return *answer;
    if (Send(vio, Proof(Password(mysql), scramble)) != CR_OK)
        return CR_ERROR;
    unsigned char* packet = nullptr;
    const int length = vio->read_packet(vio, &packet);
    if (length < 0)
        return CR_ERROR;
    if (length == 1 && packet[0] == kProofAccepted)
        return CR_OK;
    if (length != 1 || packet[0] != kFullAuthentication)
        return Fail(mysql, QStringLiteral("Serwer odpowiedział na logowanie w nieznany sposób"));
    return SendUnderServerKey(vio, mysql, scramble, kCachingSha2KeyRequest);
}

int Sha256Login(MYSQL_PLUGIN_VIO* vio, MYSQL* mysql)
{
    QByteArray scramble;
    if (const std::optional<int> answer = StartLogin(vio, mysql, scramble))
        return *answer;
    return SendUnderServerKey(vio, mysql, scramble, kSha256KeyRequest);
}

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

bool Register()
{
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql)
        return false;
    const bool registered =
        mysql_client_register_plugin(mysql, reinterpret_cast<st_mysql_client_plugin*>(&cachingSha2Plugin))
        && mysql_client_register_plugin(mysql, reinterpret_cast<st_mysql_client_plugin*>(&sha256Plugin));
    mysql_close(mysql);
    return registered;
}

}  // namespace

bool UseOwnSha2Logins()
{
    static const bool registered = Register();
    return registered;
}

}  // namespace harvoln
