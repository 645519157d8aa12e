#pragma once
// Self-signed certificates made when first asked for, for a pretend server
// that speaks TLS: one the server shows, and another one that a client set
// to check certificates expects instead. Both name 127.0.0.1.
#include <QByteArray>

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

}  // namespace harvoln::test
