// zelvo-reloj-dex OUTPUT: writes the phone clock helper, the class Reloj of
// Reloj.java beside this file, as the dex file OUTPUT (zelvo-reloj.dex).
// Debian has no dex compiler, so the bytecode is written here by hand; keep
// it doing what Reloj.java does.

#include <cstdio>
#include <exception>
#include <fstream>

#include "tools/dex-writer/dex_file.h"

namespace {

using namespace zelvo::dex;

constexpr const char* kObject = "Ljava/lang/Object;";
constexpr const char* kString = "Ljava/lang/String;";
constexpr const char* kSystem = "Ljava/lang/System;";
constexpr const char* kBufferedReader = "Ljava/io/BufferedReader;";
constexpr const char* kInputStreamReader = "Ljava/io/InputStreamReader;";
constexpr const char* kPrintStream = "Ljava/io/PrintStream;";
constexpr const char* kCharset = "Ljava/nio/charset/Charset;";

// private Reloj() { super(); }
Method constructor() {
    return {"<init>",
            "V",
            {},
            kAccPrivate | kAccConstructor,
            0,
            {
                invokeDirect({0}, {kObject, "<init>", "V", {}}),  // v0 = this
                returnVoid(),
            }};
}

// public static void main(String[] args):
//   BufferedReader in = new BufferedReader(new InputStreamReader(System.in, US_ASCII));
//   PrintStream out = new PrintStream(System.out, false, "US-ASCII");
//   while (in.readLine() != null) { out.print(System.nanoTime()); out.print('\n'); out.flush(); }
// Registers: v0 in, v1 out, v2..v4 scratch, v5 args.
Method mainMethod() {
    const MethodRef printLong{kPrintStream, "print", "V", {"J"}};
    const MethodRef printChar{kPrintStream, "print", "V", {"C"}};
    return {
        "main",
        "V",
        {"[Ljava/lang/String;"},
        kAccPublic | kAccStatic,
        5,
        {
            newInstance(0, kBufferedReader),
            newInstance(1, kInputStreamReader),
            sgetObject(2, {kSystem, "in", "Ljava/io/InputStream;"}),
            sgetObject(3, {"Ljava/nio/charset/StandardCharsets;", "US_ASCII", kCharset}),
            invokeDirect({1, 2, 3},
                         {kInputStreamReader, "<init>", "V", {"Ljava/io/InputStream;", kCharset}}),
            invokeDirect({0, 1}, {kBufferedReader, "<init>", "V", {"Ljava/io/Reader;"}}),
            newInstance(1, kPrintStream),
            sgetObject(2, {kSystem, "out", kPrintStream}),
            const4(3, 0),
            constString(4, "US-ASCII"),
            invokeDirect({1, 2, 3, 4},
                         {kPrintStream, "<init>", "V", {"Ljava/io/OutputStream;", "Z", kString}}),
            label("next"),
            invokeVirtual({0}, {kBufferedReader, "readLine", kString, {}}),
            moveResultObject(2),
            ifEqz(2, "end"),
            invokeStatic({}, {kSystem, "nanoTime", "J", {}}),
            moveResultWide(2),
            invokeVirtual({1, 2, 3}, printLong),  // the long in v2 and v3
            const16(2, '\n'),
            invokeVirtual({1, 2}, printChar),
            invokeVirtual({1}, {kPrintStream, "flush", "V", {}}),
            gotoLabel("next"),
            label("end"),
            returnVoid(),
        }};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zelvo-reloj-dex OUTPUT\n");
        return 2;
    }
    try {
        const ClassDef reloj{
            "LReloj;", kAccPublic | kAccFinal, kObject, {constructor(), mainMethod()}};
        const Bytes file = writeDexFile(reloj);
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "zelvo-reloj-dex: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zelvo-reloj-dex: %s\n", error.what());
        return 1;
    }
    return 0;
}
