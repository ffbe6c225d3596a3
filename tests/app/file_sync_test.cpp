// The sync client's bytes on the wire, against a scripted adb server that
// checks every request byte for byte and answers as told, and its reader
// against the answers a broken or hostile phone may send.
#include "app/services/file_sync.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdlib>
#include <mutex>
#include <string>

#include "tests/app/app_test_support.h"
#include "tests/support/scripted_server.h"

namespace zelvo::app {
namespace {

std::string header(const char (&id)[5], quint32 value) {
    return syncHeader(id, value).toStdString();
}

std::string failAnswer(const std::string& message) {
    return header("FAIL", static_cast<quint32>(message.size())) + message;
}

std::string readExact(int fd, std::size_t n) {
    std::string out(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::recv(fd, out.data() + got, n - got, 0);
        if (r <= 0) {
            out.resize(got);
            return out;
        }
        got += static_cast<std::size_t>(r);
    }
    return out;
}

// Everything the client sends until it closes.
std::string readToEnd(int fd) {
    std::string out;
    char buffer[65536];
    ssize_t r = 0;
    while ((r = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        out.append(buffer, static_cast<std::size_t>(r));
    }
    return out;
}

void writeAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t r = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (r <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(r);
    }
}

// The adb server's part before the sync service: transport, then "sync:",
// each answered OKAY.
const std::string kTransport = "0019host:transport:ZSIM0001_1";
const std::string kSync = "0005sync:";
const std::string kOpening = kTransport + kSync;

// A scripted adb server on ANDROID_ADB_SERVER_PORT: it takes the opening
// requests, answers OKAY twice, and then plays `rest`; what the client sent
// after the opening is kept for the test.
class FakeAdbServer {
  public:
    using Rest = std::function<void(int fd, std::string& received)>;
    explicit FakeAdbServer(Rest rest)
        : server_([this, rest](int fd, int) {
              std::string opening = readExact(fd, kTransport.size());
              std::string received;
              if (opening == kTransport) {
                  writeAll(fd, "OKAY");
                  opening += readExact(fd, kSync.size());
                  writeAll(fd, "OKAY");
                  if (opening == kOpening) {
                      rest(fd, received);
                  }
              }
              std::lock_guard lock(mutex_);
              opening_ = opening;
              received_ = received;
              done_ = true;
          }) {
        const char* old = std::getenv("ANDROID_ADB_SERVER_PORT");
        saved_ = old ? old : "";
        ::setenv("ANDROID_ADB_SERVER_PORT", std::to_string(server_.port()).c_str(), 1);
    }
    ~FakeAdbServer() {
        if (saved_.empty()) {
            ::unsetenv("ANDROID_ADB_SERVER_PORT");
        } else {
            ::setenv("ANDROID_ADB_SERVER_PORT", saved_.c_str(), 1);
        }
    }
    // What the client sent after the opening, once the script ended.
    std::string received() {
        test::waitFor([this] {
            std::lock_guard lock(mutex_);
            return done_;
        });
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::string opening() {
        received();
        std::lock_guard lock(mutex_);
        return opening_;
    }

  private:
    std::mutex mutex_;
    std::string opening_;
    std::string received_;
    bool done_ = false;
    std::string saved_;
    zelvo::test::ScriptedServer server_;
};

class FileSyncWire : public ::testing::Test {
  protected:
    std::optional<SyncFailure> open(FileSync& sync) {
        return QCoro::waitFor(sync.open("ZSIM0001_1"));
    }
    QString local(const QString& name) { return dir.filePath(name); }
    void writeLocal(const QString& name, const QByteArray& bytes) {
        QFile f(local(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readLocal(const QString& name) {
        QFile f(local(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

TEST(SyncVectors, HeadersAndServiceRequests) {
    EXPECT_EQ(syncHeader("RECV", 12), QByteArray("RECV\x0c\x00\x00\x00", 8));
    EXPECT_EQ(syncHeader("DATA", 65536), QByteArray("DATA\x00\x00\x01\x00", 8));
    EXPECT_EQ(syncHeader("DONE", 0x5F5E1000), QByteArray("DONE\x00\x10\x5e\x5f", 8));
    EXPECT_EQ(serviceRequest("sync:"), QByteArray("0005sync:"));
    EXPECT_EQ(serviceRequest("host:transport:ñ"), QByteArray("0011host:transport:\xc3\xb1"));
}

TEST_F(FileSyncWire, ReceiveWritesTheDataBlocksInOrder) {
    FakeAdbServer adb([](int fd, std::string& received) {
        received = readExact(fd, 8 + 13);
        // One block split across writes, an empty block, then DONE.
        writeAll(fd, header("DATA", 5) + "he");
        writeAll(fd, "llo" + header("DATA", 0) + header("DATA", 3) + "abc" + header("DONE", 0));
        readToEnd(fd);
    });
    FileSync sync;
    ASSERT_EQ(open(sync), std::nullopt);
    std::vector<qint64> progress;
    const auto failure = QCoro::waitFor(sync.receive(
        "/sdcard/a.txt", local("a.txt"), [&](qint64 total) { progress.push_back(total); }));
    sync.close();
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(adb.opening(), kOpening);
    EXPECT_EQ(adb.received(), header("RECV", 13) + "/sdcard/a.txt");
    EXPECT_EQ(readLocal("a.txt"), "helloabc");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 8);
}

TEST_F(FileSyncWire, SendStreamsTheFileAndStampsTheTime) {
    // 64 KiB + 1: one full block and a block of one byte.
    QByteArray content(65537, '\0');
    for (int i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>(i * 7);
    }
    writeLocal("b.bin", content);
    const std::string spec = "/sdcard/Download/b.bin,33188";
    FakeAdbServer adb([&](int fd, std::string& received) {
        received = readExact(fd, 8 + spec.size() + 8 + 65536 + 8 + 1 + 8);
        writeAll(fd, header("OKAY", 0));
        readToEnd(fd);
    });
    FileSync sync;
    ASSERT_EQ(open(sync), std::nullopt);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const auto failure =
        QCoro::waitFor(sync.send(local("b.bin"), "/sdcard/Download/b.bin", nullptr));
    sync.close();
    EXPECT_EQ(failure, std::nullopt);
    const std::string got = adb.received();
    const std::string bytes = content.toStdString();
    const std::string expectedStart = header("SEND", static_cast<quint32>(spec.size())) + spec +
                                      header("DATA", 65536) + bytes.substr(0, 65536) +
                                      header("DATA", 1) + bytes.substr(65536) + "DONE";
    ASSERT_EQ(got.size(), expectedStart.size() + 4);
    EXPECT_TRUE(got.compare(0, expectedStart.size(), expectedStart) == 0);
    const qint64 stamped = qFromLittleEndian<quint32>(got.data() + expectedStart.size());
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, QDateTime::currentSecsSinceEpoch());
}

TEST_F(FileSyncWire, AnEmptyFileIsSendThenDone) {
    writeLocal("empty", {});
    FakeAdbServer adb([](int fd, std::string& received) {
        received = readExact(fd, 8 + 21 + 8);
        writeAll(fd, header("OKAY", 0));
        readToEnd(fd);
    });
    FileSync sync;
    ASSERT_EQ(open(sync), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(sync.send(local("empty"), "/sdcard/x/empty", nullptr)), std::nullopt);
    sync.close();
    const std::string got = adb.received();
    EXPECT_EQ(got.substr(0, 29), header("SEND", 21) + "/sdcard/x/empty,33188");
    EXPECT_EQ(got.substr(29, 4), "DONE");
}

TEST_F(FileSyncWire, ASpecOf1024BytesIsSentOneMoreFailsBeforeWriting) {
    writeLocal("f", "x");
    const QString fits = "/" + QString(1024 - 7, 'a');  // + ",33188" = 1024
    FakeAdbServer adb([](int fd, std::string& received) {
        received = readExact(fd, 8 + 1024);
        writeAll(fd, header("OKAY", 0));
        readToEnd(fd);
    });
    FileSync sync;
    ASSERT_EQ(open(sync), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(sync.send(local("f"), fits + "a", nullptr)), SyncFailure::nameTooLong);
    EXPECT_EQ(QCoro::waitFor(sync.send(local("f"), fits, nullptr)), std::nullopt);
    sync.close();
    // The refused one wrote nothing: the first bytes are the second's SEND.
    EXPECT_EQ(adb.received(), header("SEND", 1024) + (fits + ",33188").toStdString());
}

TEST_F(FileSyncWire, AnAdbServerWithoutThePhoneIsNotConnected) {
    zelvo::test::ScriptedServer server([](int fd, int) {
        readExact(fd, 4 + 25);
        writeAll(fd, "FAIL0010device not found");
    });
    ::setenv("ANDROID_ADB_SERVER_PORT", std::to_string(server.port()).c_str(), 1);
    FileSync sync;
    EXPECT_EQ(open(sync), SyncFailure::notConnected);
    EXPECT_TRUE(sync.closed());
    ::unsetenv("ANDROID_ADB_SERVER_PORT");
}

TEST_F(FileSyncWire, CloseEndsAWaitingReceiveAsCancelled) {
    FakeAdbServer adb([](int fd, std::string& received) {
        received = readExact(fd, 8 + 13);
        writeAll(fd, header("DATA", 100) + "partial");
        readToEnd(fd);  // never more
    });
    FileSync sync;
    ASSERT_EQ(open(sync), std::nullopt);
    auto task = sync.receive("/sdcard/a.txt", local("a.txt"), [&](qint64) { sync.close(); });
    EXPECT_EQ(QCoro::waitFor(task), SyncFailure::cancelled);
}

// Answers of a receive that break the protocol or report a failure: each ends
// the copy with its text, never more data than announced.
TEST(SyncReplyReaderTest, BrokenAndFailedAnswersEndTheCopyWithTheirText) {
    struct Case {
        const char* what;
        std::string answer;
        std::optional<SyncFailure> failure;  // nullopt: needs more bytes
        QString text;
    };
    const std::string longMessage(100000, 'x');
    const Case cases[] = {
        {"wrong id", header("WHAT", 3) + "abc", SyncFailure::refused,
         "El teléfono rechazó la copia"},
        {"block over 1 MiB", header("DATA", 1024 * 1024 + 1) + "abc", SyncFailure::unexpectedReply,
         "Respuesta inesperada del teléfono"},
        {"huge FAIL, message cut at 4096", header("FAIL", 0xFFFFFFFF) + longMessage,
         SyncFailure::refused, "El teléfono rechazó la copia"},
        {"missing file", failAnswer("open failed: No such file or directory"),
         SyncFailure::fileGone, "El archivo ya no está en el teléfono"},
        {"read-only", failAnswer("couldn't create file: Read-only file system"),
         SyncFailure::notAllowed, "El teléfono no permite usar esa carpeta"},
        {"permission", failAnswer("open failed: Permission denied"), SyncFailure::notAllowed,
         "El teléfono no permite usar esa carpeta"},
        {"full", failAnswer("write failed: No space left on device"), SyncFailure::phoneFull,
         "No hay espacio en el teléfono"},
        {"truncated DATA", header("DATA", 10) + "abc", std::nullopt, ""},
        {"truncated FAIL", header("FAIL", 10) + "abc", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyncReplyReader reader;
        reader.feed(QByteArray::fromStdString(c.answer));
        SyncReplyReader::Step step = reader.nextReceive();
        qsizetype data = 0;
        while (step.kind == SyncReplyReader::Step::data) {
            data += step.bytes.size();
            step = reader.nextReceive();
        }
        if (c.failure) {
            ASSERT_EQ(step.kind, SyncReplyReader::Step::failed);
            EXPECT_EQ(step.failure, *c.failure);
            EXPECT_EQ(syncFailureText(step.failure), c.text);
            EXPECT_EQ(data, 0);
        } else {
            EXPECT_EQ(step.kind, SyncReplyReader::Step::needMore);
            EXPECT_LE(data, 3);
        }
    }
}

// A connection that ends in the middle of a block is a lost connection.
TEST_F(FileSyncWire, AnAnswerCutShortIsALostConnection) {
    FakeAdbServer adb([](int fd, std::string& received) {
        received = readExact(fd, 8 + 13);
        writeAll(fd, header("DATA", 10) + "abc");
        ::shutdown(fd, SHUT_RDWR);
    });
    FileSync sync;
    ASSERT_EQ(open(sync), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(sync.receive("/sdcard/a.txt", local("a.txt"), nullptr)),
              SyncFailure::connectionLost);
    EXPECT_EQ(syncFailureText(SyncFailure::connectionLost),
              "Se perdió la conexión con el teléfono");
}

}  // namespace
}  // namespace zelvo::app
