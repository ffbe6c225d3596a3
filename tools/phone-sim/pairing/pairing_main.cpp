// zelvo-phone-sim-pairing GUID: the phone side of one wireless-debugging
// pairing on the connected socket given as standard output. Standard input
// brings the password's line; once the computer's message opens, "key KEY"
// (its adb public key) is written on standard error and the pairing goes on
// when a line "kept" comes on standard input. Exit status 0 when paired;
// otherwise 1, after "refused REASON" on standard error.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "tools/phone-sim/pairing/pairing_protocol.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zelvo-phone-sim-pairing GUID (password on stdin, socket as stdout)\n",
                   stderr);
        return 2;
    }
    std::string password;
    std::getline(std::cin, password);
    const auto keep = [](const std::string& key) {
        std::fprintf(stderr, "key %s\n", key.c_str());
        std::fflush(stderr);
        std::string answer;
        return std::getline(std::cin, answer) && answer == "kept";
    };
    const auto outcome = zelvo::sim::pairing::pairAsPhone(STDOUT_FILENO, password, argv[1], keep);
    ::close(STDOUT_FILENO);
    if (const auto* refused = std::get_if<zelvo::sim::pairing::Refused>(&outcome)) {
        std::fprintf(stderr, "refused %s\n", refused->reason.c_str());
        return 1;
    }
    return 0;
}
