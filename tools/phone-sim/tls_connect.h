#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/platform/unique_fd.h"

namespace zelvo::sim {

// The adb public key as adb writes it ("BASE64 user@host") as the RSA
// modulus, big-endian; empty when it is not one.
std::string adbKeyModulus(const std::string& adbKey);

// One wireless-debugging connection, the phone's side: the computer's CNXN is
// answered with STLS, TLS 1.3 follows in which the computer must show a
// certificate for a key paired before, and then the plain adb messages are
// relayed between the TLS session and `attach`'s socket, where the phone's
// usual transport serves them from the computer's CNXN on. Returns when
// either side closes; `why` says how it ended ("closed", or why it refused).
// Runs on the caller's thread; shutting `socket` down ends it.
struct TlsConnectResult {
    bool attached = false;
    std::string why;
};
TlsConnectResult serveTlsConnection(int socket,
                                    const std::function<bool(const std::string& modulus)>& trusted,
                                    const std::function<void(platform::UniqueFd plain)>& attach);

}  // namespace zelvo::sim
