// zelvo-phone-sim-pairing GUID: the phone side of one wireless-debugging
// pairing on the connected socket given as standard output, with the password
// read from standard input. Reports on standard error: on success the
// computer's adb public key (exit status 0), otherwise the reason (1).
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/phone-sim/pairing/pairing_protocol.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zelvo-phone-sim-pairing GUID (password on stdin, socket as stdout)\n",
                   stderr);
        return 2;
    }
    const std::string password{std::istreambuf_iterator<char>(std::cin), {}};
    const auto outcome = zelvo::sim::pairing::pairAsPhone(STDOUT_FILENO, password, argv[1]);
    ::close(STDOUT_FILENO);
    if (const auto* refused = std::get_if<zelvo::sim::pairing::Refused>(&outcome)) {
        std::fprintf(stderr, "%s\n", refused->reason.c_str());
        return 1;
    }
    std::fprintf(stderr, "%s\n", std::get<zelvo::sim::pairing::Paired>(outcome).adbKey.c_str());
    return 0;
}
