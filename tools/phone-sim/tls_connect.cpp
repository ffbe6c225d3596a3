#include "tools/phone-sim/tls_connect.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

#include "core/platform/socket.h"
#include "tools/phone-sim/adb_message.h"

namespace zelvo::sim {

namespace {

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, Deleter<SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, Deleter<SSL_free>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using BignumPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;

// The android RSA public key struct inside an adb key: the modulus's length
// in 32-bit words, n0inv, then the modulus little-endian.
constexpr size_t kModulusWordsOffset = 0;
constexpr size_t kModulusOffset = 8;
// The first byte of a TLS handshake record (ClientHello).
constexpr uint8_t kTlsHandshakeRecord = 0x16;

X509Ptr selfSigned(EVP_PKEY* key) {
    X509Ptr cert(X509_new());
    if (!cert || !X509_set_version(cert.get(), 2) ||
        !ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) ||
        !X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365) ||
        !X509_set_pubkey(cert.get(), key))
        return nullptr;
    X509_NAME* name = X509_get_subject_name(cert.get());
    if (!X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char*>("zelvo-phone-sim"), -1,
                                    -1, 0) ||
        !X509_set_issuer_name(cert.get(), name) || !X509_sign(cert.get(), key, EVP_sha256()))
        return nullptr;
    return cert;
}

SslCtxPtr serverContext() {
    PkeyPtr key(EVP_EC_gen("P-256"));
    X509Ptr cert = key ? selfSigned(key.get()) : nullptr;
    SslCtxPtr ctx(SSL_CTX_new(TLS_server_method()));
    if (!cert || !ctx || !SSL_CTX_set_min_proto_version(ctx.get(), TLS1_3_VERSION) ||
        !SSL_CTX_use_certificate(ctx.get(), cert.get()) ||
        !SSL_CTX_use_PrivateKey(ctx.get(), key.get()))
        return nullptr;
    return ctx;
}

std::string modulusOf(X509* cert) {
    EVP_PKEY* key = cert ? X509_get0_pubkey(cert) : nullptr;
    BIGNUM* raw = nullptr;
    if (!key || !EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &raw))
        return {};
    BignumPtr n(raw);
    std::string out(static_cast<size_t>(BN_num_bytes(n.get())), '\0');
    BN_bn2bin(n.get(), reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

using Trusted = std::function<bool(const std::string&)>;

// The computer's certificate is self-signed: what counts is whether its key
// was paired. An unpaired one fails the handshake, as on a phone.
int verifyPaired(int, X509_STORE_CTX* store) {
    if (X509_STORE_CTX_get_error_depth(store) != 0)
        return 1;
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    const auto* trusted = static_cast<const Trusted*>(SSL_get_app_data(ssl));
    const std::string modulus = modulusOf(X509_STORE_CTX_get_current_cert(store));
    if (!modulus.empty() && (*trusted)(modulus))
        return 1;
    X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
    return 0;
}

bool writeAllTls(SSL* ssl, const char* data, size_t size) {
    size_t written = 0;
    return size == 0 || (SSL_write_ex(ssl, data, size, &written) == 1 && written == size);
}

// Relays until either side closes.
void relay(SSL* ssl, int socket, int plain) {
    char buffer[16384];
    pollfd fds[2] = {{socket, POLLIN, 0}, {plain, POLLIN, 0}};
    while (true) {
        if (SSL_pending(ssl) == 0 && ::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (SSL_pending(ssl) > 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            size_t got = 0;
            if (SSL_read_ex(ssl, buffer, sizeof buffer, &got) != 1 ||
                !platform::sendAll(plain, std::string_view(buffer, got)))
                return;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::recv(plain, buffer, sizeof buffer, 0);
            if (got <= 0 || !writeAllTls(ssl, buffer, static_cast<size_t>(got)))
                return;
        }
        fds[0].revents = fds[1].revents = 0;
    }
}

}  // namespace

std::string adbKeyModulus(const std::string& adbKey) {
    const std::string encoded = adbKey.substr(0, adbKey.find(' '));
    std::string decoded(encoded.size() / 4 * 3 + 3, '\0');
    const int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                     reinterpret_cast<const unsigned char*>(encoded.data()),
                                     static_cast<int>(encoded.size()));
    if (size < static_cast<int>(kModulusOffset) || encoded.size() % 4 != 0)
        return {};
    decoded.resize(static_cast<size_t>(size));
    uint32_t words = 0;
    for (int i = 3; i >= 0; --i)
        words = (words << 8) |
                static_cast<uint8_t>(decoded[kModulusWordsOffset + static_cast<size_t>(i)]);
    if (words == 0 || words > 1024 || decoded.size() < kModulusOffset + 4 * size_t{words})
        return {};
    std::string modulus = decoded.substr(kModulusOffset, 4 * size_t{words});
    std::reverse(modulus.begin(), modulus.end());
    modulus.erase(0, std::min(modulus.find_first_not_of('\0'), modulus.size()));
    return modulus;
}

TlsConnectResult serveTlsConnection(int socket,
                                    const std::function<bool(const std::string&)>& trusted,
                                    const std::function<void(platform::UniqueFd)>& attach) {
    const auto hello = readMessage(socket);
    if (!hello || hello->command != kCnxn)
        return {false, "no CNXN"};
    if (!platform::sendAll(socket, encodeMessage({kStls, kStlsVersion, 0, {}})))
        return {false, "closed"};
    // adb answers with its own STLS, but may start TLS before that message
    // leaves (it is then sent inside the session, where the transport skips
    // it): a TLS record here means the handshake has begun.
    uint8_t first = 0;
    if (::recv(socket, &first, 1, MSG_PEEK) != 1)
        return {false, "closed"};
    if (first != kTlsHandshakeRecord) {
        const auto answer = readMessage(socket);
        if (!answer || answer->command != kStls)
            return {false, "no STLS answer: " + (answer ? commandName(answer->command) : "closed")};
    }

    const SslCtxPtr ctx = serverContext();
    SslPtr ssl(ctx ? SSL_new(ctx.get()) : nullptr);
    if (!ssl || !SSL_set_fd(ssl.get(), socket))
        return {false, "could not set up TLS"};
    const Trusted check = trusted;
    SSL_set_app_data(ssl.get(), &check);
    SSL_set_verify(ssl.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, verifyPaired);
    if (SSL_accept(ssl.get()) != 1)
        return {false, SSL_get_verify_result(ssl.get()) == X509_V_OK ? "TLS handshake failed"
                                                                     : "not paired"};

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return {false, "no socket pair"};
    platform::UniqueFd ours(ends[0]);
    // The phone's transport starts from the computer's CNXN, as on a cable.
    if (!platform::sendAll(ours.get(), encodeMessage(*hello)))
        return {false, "closed"};
    attach(platform::UniqueFd(ends[1]));
    relay(ssl.get(), socket, ours.get());
    return {true, "closed"};
}

}  // namespace zelvo::sim
