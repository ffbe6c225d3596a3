// zelvo-phone-sim-server-archive OUTPUT: writes the simulated phone's test
// server, a zip archive holding one classes.dex, as OUTPUT
// (bin/zelvo-phone-sim-server.zip). The simulator plays the video server
// itself; this archive is only what its app_process, like a phone's, can
// load. The tests and --demo name it through ZELVO_PHONE_SIM_SERVER: it is
// never named like the real server, so it cannot be taken for it.
//
// The dex holds one class of ours, ZelvoSimServer, whose main returns at
// once: a real phone that gets this file by mistake starts nothing.

#include <zip.h>

#include <cstdio>
#include <exception>

#include "tools/dex-writer/dex_file.h"

namespace {

using namespace zelvo::dex;

ClassDef simServerClass() {
    const Method constructor{"<init>",
                             "V",
                             {},
                             kAccPrivate | kAccConstructor,
                             0,
                             {
                                 invokeDirect({0}, {"Ljava/lang/Object;", "<init>", "V", {}}),
                                 returnVoid(),
                             }};
    const Method main{"main", "V",           {"[Ljava/lang/String;"}, kAccPublic | kAccStatic,
                      0,      {returnVoid()}};
    return {"LZelvoSimServer;", kAccPublic | kAccFinal, "Ljava/lang/Object;", {constructor, main}};
}

bool writeArchive(const char* path, const Bytes& dex) {
    int error = 0;
    zip_t* archive = zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        return false;
    zip_source_t* source = zip_source_buffer(archive, dex.data(), dex.size(), 0);
    if (source == nullptr || zip_file_add(archive, "classes.dex", source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    // Entry times would make every build's archive differ.
    zip_file_set_mtime(archive, 0, 315532800, 0);  // 1980-01-01, zip's first day
    return zip_close(archive) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zelvo-phone-sim-server-archive OUTPUT\n");
        return 2;
    }
    try {
        if (!writeArchive(argv[1], writeDexFile(simServerClass()))) {
            std::fprintf(stderr, "zelvo-phone-sim-server-archive: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zelvo-phone-sim-server-archive: %s\n", error.what());
        return 1;
    }
    return 0;
}
