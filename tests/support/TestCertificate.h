#pragma once
// Self-signed certificates made when first asked for, for a pretend server
// that speaks TLS: one the server shows, and another one that a client set
// to check certificates expects instead. Both name 127.0.0.1.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace harvoln::test {

class TestCertificate {
public:
    TestCertificate();
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    EVP_PKEY* Key() const { return key_; }  // RSA, 2048 bits
    X509* Certificate() const { return certificate_; }
    QByteArray CertificatePem() const;
    QByteArray PublicKeyPem() const;
    // The certificate's SHA-1 digest in hex, as `openssl x509 -fingerprint`
    // shows it without the colons.
    QByteArray Sha1Hex() const;

private:
    EVP_PKEY* key_ = nullptr;
    X509* certificate_ = nullptr;
};

const TestCertificate& ServerCertificate();
const TestCertificate& OtherCertificate();

// A certificate's PEM in a closed file of its own, for a client's CA file
// option; gone with the object. Not a QTemporaryFile: on Windows that one
// keeps its file open, and the client library, which shares the file for
// reading only, is refused it.
class CertificateFile {
public:
    explicit CertificateFile(const TestCertificate& certificate);
    CertificateFile(const CertificateFile&) = delete;
    CertificateFile& operator=(const CertificateFile&) = delete;

    // Empty when the file could not be written.
    QString Path() const { return path_; }

private:
    QTemporaryDir folder_;
    QString path_;
};

}  // namespace harvoln::test
