#include "tools/phone-sim/pairing/pairing_protocol.h"

#include <openssl/aead.h>
#include <openssl/curve25519.h>
#include <openssl/digest.h>
#include <openssl/ec_key.h>
#include <openssl/evp.h>
#include <openssl/hkdf.h>
#include <openssl/nid.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace zelvo::sim::pairing {

namespace {

using Bytes = std::vector<uint8_t>;

// Both sides derive the SPAKE2 password from the pairing secret and this much
// keying material exported from the TLS session under this label, so a
// relayed session cannot pass for the real one.
constexpr size_t kExportedKeySize = 64;
constexpr char kExportedKeyLabel[] = "adb-label";  // sent with its NUL
// The names each role binds into the SPAKE2 transcript (the NUL included).
constexpr uint8_t kComputerName[] = "adb pair client";
constexpr uint8_t kPhoneName[] = "adb pair server";
constexpr char kCipherInfo[] = "adb pairing_auth aes-128-gcm key";
constexpr size_t kCipherKeySize = 16;
constexpr size_t kNonceSize = 12;

bssl::UniquePtr<EVP_PKEY> newKey() {
    bssl::UniquePtr<EC_KEY> ec(EC_KEY_new_by_curve_name(NID_X9_62_prime256v1));
    bssl::UniquePtr<EVP_PKEY> key(EVP_PKEY_new());
    if (!ec || !key || !EC_KEY_generate_key(ec.get()) ||
        !EVP_PKEY_assign_EC_KEY(key.get(), ec.release()))
        return nullptr;
    return key;
}

// A self-signed certificate: adb checks nothing of the phone's during pairing.
bssl::UniquePtr<X509> selfSigned(EVP_PKEY* key) {
    bssl::UniquePtr<X509> cert(X509_new());
    if (!cert || !X509_set_version(cert.get(), X509_VERSION_3) ||
        !ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) ||
        !X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365) ||
        !X509_set_pubkey(cert.get(), key))
        return nullptr;
    X509_NAME* name = X509_get_subject_name(cert.get());
    if (!X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                    reinterpret_cast<const uint8_t*>("zelvo-phone-sim"), -1, -1,
                                    0) ||
        !X509_set_issuer_name(cert.get(), name) || !X509_sign(cert.get(), key, EVP_sha256()))
        return nullptr;
    return cert;
}

bool readAll(SSL* ssl, uint8_t* out, size_t size) {
    while (size > 0) {
        const int n = SSL_read(ssl, out, static_cast<int>(size));
        if (n <= 0)
            return false;
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writePacket(SSL* ssl, PacketType type, const Bytes& payload) {
    Bytes frame{kHeaderVersion, static_cast<uint8_t>(type)};
    const auto size = static_cast<uint32_t>(payload.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(static_cast<uint8_t>(size >> shift));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return SSL_write(ssl, frame.data(), static_cast<int>(frame.size())) ==
           static_cast<int>(frame.size());
}

// The payload of the next packet when it has the expected type and a sane size.
std::optional<Bytes> readPacket(SSL* ssl, PacketType type) {
    std::array<uint8_t, kHeaderSize> header{};
    if (!readAll(ssl, header.data(), header.size()) || header[0] != kHeaderVersion ||
        header[1] != static_cast<uint8_t>(type))
        return std::nullopt;
    const uint32_t size = (uint32_t{header[2]} << 24) | (uint32_t{header[3]} << 16) |
                          (uint32_t{header[4]} << 8) | header[5];
    if (size == 0 || size > 2 * kPeerInfoSize)
        return std::nullopt;
    Bytes payload(size);
    if (!readAll(ssl, payload.data(), payload.size()))
        return std::nullopt;
    return payload;
}

// AES-128-GCM under the key both sides drew from the SPAKE2 result; each
// direction numbers its messages from 0 and uses the number as the nonce.
class Cipher {
  public:
    bool init(const uint8_t* secret, size_t size) {
        std::array<uint8_t, kCipherKeySize> key{};
        return HKDF(key.data(), key.size(), EVP_sha256(), secret, size, nullptr, 0,
                    reinterpret_cast<const uint8_t*>(kCipherInfo), sizeof kCipherInfo - 1) &&
               EVP_AEAD_CTX_init(ctx_.get(), EVP_aead_aes_128_gcm(), key.data(), key.size(),
                                 EVP_AEAD_DEFAULT_TAG_LENGTH, nullptr);
    }
    std::optional<Bytes> seal(const Bytes& plain) {
        Bytes out(plain.size() + EVP_AEAD_max_overhead(EVP_aead_aes_128_gcm()));
        size_t size = 0;
        const auto nonce = nonceFor(sent_++);
        if (!EVP_AEAD_CTX_seal(ctx_.get(), out.data(), &size, out.size(), nonce.data(),
                               nonce.size(), plain.data(), plain.size(), nullptr, 0))
            return std::nullopt;
        out.resize(size);
        return out;
    }
    std::optional<Bytes> open(const Bytes& sealed) {
        Bytes out(sealed.size());
        size_t size = 0;
        const auto nonce = nonceFor(received_++);
        if (!EVP_AEAD_CTX_open(ctx_.get(), out.data(), &size, out.size(), nonce.data(),
                               nonce.size(), sealed.data(), sealed.size(), nullptr, 0))
            return std::nullopt;
        out.resize(size);
        return out;
    }

  private:
    static std::array<uint8_t, kNonceSize> nonceFor(uint64_t number) {
        std::array<uint8_t, kNonceSize> nonce{};
        for (size_t i = 0; i < sizeof number; ++i)
            nonce[i] = static_cast<uint8_t>(number >> (8 * i));  // little-endian
        return nonce;
    }
    bssl::ScopedEVP_AEAD_CTX ctx_;
    uint64_t sent_ = 0;
    uint64_t received_ = 0;
};

Bytes peerInfo(PeerInfoType type, std::string_view text) {
    Bytes info(kPeerInfoSize, 0);
    info[0] = static_cast<uint8_t>(type);
    std::memcpy(info.data() + 1, text.data(), std::min(text.size(), kPeerInfoSize - 2));
    return info;
}

// The TLS 1.3 session the pairing runs in. The computer must show a
// certificate, though during pairing any will do.
bssl::UniquePtr<SSL> acceptTls(int fd, std::string& error) {
    const auto key = newKey();
    const auto cert = key ? selfSigned(key.get()) : nullptr;
    bssl::UniquePtr<SSL_CTX> ctx(SSL_CTX_new(TLS_method()));
    if (!cert || !ctx || !SSL_CTX_set_min_proto_version(ctx.get(), TLS1_3_VERSION) ||
        !SSL_CTX_set_max_proto_version(ctx.get(), TLS1_3_VERSION) ||
        !SSL_CTX_use_certificate(ctx.get(), cert.get()) ||
        !SSL_CTX_use_PrivateKey(ctx.get(), key.get())) {
        error = "could not set up TLS";
        return nullptr;
    }
    SSL_CTX_set_custom_verify(ctx.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                              [](SSL*, uint8_t*) { return ssl_verify_ok; });
    bssl::UniquePtr<SSL> ssl(SSL_new(ctx.get()));
    if (!ssl || !SSL_set_fd(ssl.get(), fd) || SSL_accept(ssl.get()) != 1) {
        error = "TLS handshake failed";
        return nullptr;
    }
    return ssl;
}

}  // namespace

Outcome pairAsPhone(int fd, std::string_view password, std::string_view guid,
                    const std::function<bool(const std::string& adbKey)>& keep) {
    std::string error;
    const auto ssl = acceptTls(fd, error);
    if (!ssl)
        return Refused{error};

    Bytes secret(password.begin(), password.end());
    std::array<uint8_t, kExportedKeySize> exported{};
    if (!SSL_export_keying_material(ssl.get(), exported.data(), exported.size(), kExportedKeyLabel,
                                    sizeof kExportedKeyLabel, nullptr, 0, 0))
        return Refused{"could not export the session's keying material"};
    secret.insert(secret.end(), exported.begin(), exported.end());

    bssl::UniquePtr<SPAKE2_CTX> spake(SPAKE2_CTX_new(spake2_role_bob, kPhoneName, sizeof kPhoneName,
                                                     kComputerName, sizeof kComputerName));
    Bytes ours(SPAKE2_MAX_MSG_SIZE);
    size_t oursSize = 0;
    if (!spake || !SPAKE2_generate_msg(spake.get(), ours.data(), &oursSize, ours.size(),
                                       secret.data(), secret.size()))
        return Refused{"could not start the key exchange"};
    ours.resize(oursSize);
    if (!writePacket(ssl.get(), PacketType::spake2Message, ours))
        return Refused{"the computer left"};
    const auto theirs = readPacket(ssl.get(), PacketType::spake2Message);
    if (!theirs)
        return Refused{"no key exchange message from the computer"};

    std::array<uint8_t, SPAKE2_MAX_KEY_SIZE> shared{};
    size_t sharedSize = 0;
    Cipher cipher;
    if (!SPAKE2_process_msg(spake.get(), shared.data(), &sharedSize, shared.size(), theirs->data(),
                            theirs->size()) ||
        !cipher.init(shared.data(), sharedSize))
        return Refused{"the key exchange failed"};

    // The computer sends its sealed information first and then opens ours.
    // With a wrong code its message does not open here; ours is sent all the
    // same, so the computer finds out the same way.
    const auto sealed = readPacket(ssl.get(), PacketType::peerInfo);
    if (!sealed)
        return Refused{"no peer information from the computer"};
    const auto info = cipher.open(*sealed);
    std::optional<std::string> key;
    if (info && info->size() == kPeerInfoSize &&
        (*info)[0] == static_cast<uint8_t>(PeerInfoType::adbPublicKey)) {
        const auto* text = reinterpret_cast<const char*>(info->data() + 1);
        key = std::string(text, strnlen(text, kPeerInfoSize - 1));
    }
    const bool kept = key && keep(*key);
    const auto ourInfo = cipher.seal(peerInfo(PeerInfoType::deviceGuid, guid));
    if (!ourInfo || !writePacket(ssl.get(), PacketType::peerInfo, *ourInfo))
        return Refused{"the computer left"};
    if (!key)
        return Refused{"wrong pairing code"};
    if (!kept)
        return Refused{"the computer's key was not kept"};
    return Paired{*key};
}

}  // namespace zelvo::sim::pairing
