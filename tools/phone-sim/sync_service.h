#pragma once

#include "tools/phone-sim/stream.h"

namespace zelvo::sim {

class Vfs;
class PhoneState;

// adb's file sync service (`sync:`): requests are an 8-byte header (four
// ASCII letters, a little-endian 32-bit number) and data, e.g.
// "STAT" 0c000000 "/sdcard/a.txt". Answers as a phone does:
//   STAT -> "STAT" mode size mtime (all zero when missing)
//   LIST -> "DENT" mode size mtime namelen name ..., then "DONE" + 16 zero bytes
//   SEND "path,mode" + DATA... + DONE mtime -> "OKAY" 0 or "FAIL" len text
//   RECV path -> DATA len bytes ..., "DONE" 0, or "FAIL" len text
//   QUIT ends the session.
void runSyncService(Stream& stream, const Vfs& vfs, const PhoneState& state);

}  // namespace zelvo::sim
