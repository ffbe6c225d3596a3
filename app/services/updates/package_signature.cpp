#include "app/services/updates/package_signature.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QFile>
#include <memory>

namespace zelvo::app {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

Key ed25519Key(const QByteArray& der) {
    const auto* at = reinterpret_cast<const unsigned char*>(der.constData());
    Key key(d2i_PUBKEY(nullptr, &at, static_cast<long>(der.size())));
    // The whole of it, and of the one type allowed.
    if (!key || at != reinterpret_cast<const unsigned char*>(der.constData()) + der.size() ||
        EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

}  // namespace

bool signedBy(const QByteArray& publicKey, const QString& path, const QByteArray& signature) {
    if (signature.size() != kSignatureBytes)
        return false;
    const Key key = ed25519Key(publicKey);
    if (!key)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Ed25519 reads the message twice: the file is mapped, not copied.
    const qint64 size = file.size();
    const uchar* content = size > 0 ? file.map(0, size) : reinterpret_cast<const uchar*>("");
    if (!content)
        return false;
    const Context context(EVP_MD_CTX_new());
    return context &&
           EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            static_cast<size_t>(signature.size()), content,
                            static_cast<size_t>(size)) == 1;
}

}  // namespace zelvo::app
