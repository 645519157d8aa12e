#include "SecretKeeping.h"

#include <openssl/crypto.h>

namespace harvoln {

void Wipe(QByteArray& bytes)
{
    // data() detaches: a copy shared with another text is left alone, and
    // that one is its owner's to wipe.
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

void Wipe(QString& text)
{
    if (!text.isEmpty())
        OPENSSL_cleanse(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

}  // namespace harvoln
