#include "support/TestCertificate.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace harvoln::test {
namespace {

QByteArray FromBio(const std::unique_ptr<BIO, decltype(&BIO_free)>& bio)
{
    char* data = nullptr;
    // The bytes belong to the BIO and carry no terminating zero, so they are copied out by length.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(length));
}

void AddExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        throw std::runtime_error("test certificate: bad extension");
    // Adds a copy at the end (-1), so the extension made here still has to be freed.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

}  // namespace

TestCertificate::TestCertificate()
{
    key_ = EVP_RSA_gen(2048);
    certificate_ = X509_new();
    if (!key_ || !certificate_)
        throw std::runtime_error("test certificate: no key");
    // Versions count from 0: 2 stands for X.509 v3, which extensions need.
    X509_set_version(certificate_, 2);
    static long serial = 1;
    // All certificates here share one issuer name, so the serial number tells them apart.
    ASN1_INTEGER_set(X509_get_serialNumber(certificate_), serial++);
    // Valid from an hour ago until a day from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate_), 24 * 3600);
    X509_set_pubkey(certificate_, key_);
    X509_NAME* name = X509_get_subject_name(certificate_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(certificate_, name);
    AddExtension(certificate_, NID_basic_constraints, "critical,CA:TRUE");
    // A client that checks the host by its address looks for an IP entry here.
    AddExtension(certificate_, NID_subject_alt_name, "IP:127.0.0.1");
    // The signature covers every field set above, so nothing may change after it.
    if (X509_sign(certificate_, key_, EVP_sha256()) == 0)
        throw std::runtime_error("test certificate: not signed");
}

TestCertificate::~TestCertificate()
{
    // The certificate holds its own reference to the key, so both are freed.
    X509_free(certificate_);
    EVP_PKEY_free(key_);
}

QByteArray TestCertificate::CertificatePem() const
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509(bio.get(), certificate_);
    return FromBio(bio);
}

QByteArray TestCertificate::PublicKeyPem() const
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key_);
    return FromBio(bio);
}

QByteArray TestCertificate::Sha1Hex() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    X509_digest(certificate_, EVP_sha1(), digest, &length);
    // 20 digest bytes become 40 hex digits in capitals, without separators.
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex().toUpper();
}

const TestCertificate& ServerCertificate()
{
    // Made on the first call and kept, so what a client is told to trust matches what the server
    // shows.
    static const TestCertificate certificate;
    return certificate;
}

const TestCertificate& OtherCertificate()
{
    static const TestCertificate certificate;
    return certificate;
}

CertificateFile::CertificateFile(const TestCertificate& certificate)
{
    const QString path = folder_.filePath(QStringLiteral("ca.pem"));
    QFile file(path);
    const QByteArray pem = certificate.CertificatePem();
    // path_ is set only once the whole PEM has left QFile's buffer.
    if (folder_.isValid() && file.open(QIODevice::WriteOnly) && file.write(pem) == pem.size() && file.flush())
        path_ = path;
}

}  // namespace harvoln::test
