// What the adb server relays of the phone's sync service: the answers to a
// receive (DATA blocks, DONE, FAIL) and to a send (OKAY or FAIL), cut into
// chunks the way a socket may deliver them. The first byte chooses the chunk
// size. Whatever arrives, the reader hands out no more DATA than the headers
// announced, never accepts a block over 1 MiB, and ends on a failure with one
// of its texts.
#include <QByteArray>
#include <cstdint>

#include "app/services/file_sync.h"
#include "tests/fuzz/fuzz_support.h"

using namespace zelvo::app;

namespace {

void readAll(const QByteArray& bytes, qsizetype chunk, bool receive) {
    SyncReplyReader reader;
    qsizetype fed = 0;
    qint64 data = 0;
    for (;;) {
        const SyncReplyReader::Step step = receive ? reader.nextReceive() : reader.nextSendReply();
        if (step.kind == SyncReplyReader::Step::data) {
            zelvo::fuzz::check(!step.bytes.isEmpty());
            zelvo::fuzz::check(step.bytes.size() <= SyncReplyReader::kMaxData);
            data += step.bytes.size();
            zelvo::fuzz::check(data <= fed);
            continue;
        }
        if (step.kind == SyncReplyReader::Step::failed) {
            zelvo::fuzz::check(!syncFailureText(step.failure).isEmpty());
            return;
        }
        if (step.kind == SyncReplyReader::Step::done || fed == bytes.size()) {
            return;
        }
        const qsizetype n = std::min(chunk, bytes.size() - fed);
        reader.feed(bytes.mid(fed, n));
        fed += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const qsizetype chunk = 1 + data[0] * 37;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));
    readAll(bytes, chunk, true);
    readAll(bytes, chunk, false);
    return 0;
}
