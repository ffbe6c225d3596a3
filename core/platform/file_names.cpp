#include "core/platform/file_names.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/platform/unique_fd.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace zelvo::platform {

namespace {

constexpr int kIoBufferSize = 64 * 1024;

// FFmpeg's callbacks for a file we opened ourselves; the opaque value is a
// heap-held descriptor.
int writeAllTo(void* opaque, uint8_t* data, int size) {
    const int fd = *static_cast<int*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return AVERROR(n < 0 ? errno : EIO);
        done += static_cast<int>(n);
    }
    return done;
}

int64_t seekIn(void* opaque, int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

// exFAT and other file systems without hard links (reached through FUSE, say).
RenameOutcome renameIfFree(const std::string& from, const std::string& to) {
    if (nameTaken(to))
        return RenameOutcome::nameTaken;
    return ::rename(from.c_str(), to.c_str()) == 0 ? RenameOutcome::renamed : RenameOutcome::failed;
}

// File systems without renameat2's RENAME_NOREPLACE: a hard link fails when
// the name exists, so it claims the name atomically.
RenameOutcome renameByLink(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return RenameOutcome::renamed;
    }
    if (errno == EEXIST)
        return RenameOutcome::nameTaken;
    if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)
        return renameIfFree(from, to);
    return RenameOutcome::failed;
}

}  // namespace

RenameOutcome renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return RenameOutcome::renamed;
    if (errno == EEXIST)
        return RenameOutcome::nameTaken;
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
        return renameByLink(from, to);
    return RenameOutcome::failed;
}

bool nameTaken(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

int openNewFile(const std::string& path, AVIOContext** io) {
    // O_EXCL with O_CREAT fails on any existing name, a link included.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd)
        return AVERROR(errno);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    auto* descriptor = new int(fd.get());
    *io = buffer == nullptr ? nullptr
                            : avio_alloc_context(buffer, kIoBufferSize, 1, descriptor, nullptr,
                                                 writeAllTo, seekIn);
    if (*io == nullptr) {
        av_free(buffer);
        delete descriptor;
        ::unlink(path.c_str());
        return AVERROR(ENOMEM);
    }
    (*io)->seekable = AVIO_SEEKABLE_NORMAL;
    static_cast<void>(fd.release());
    return 0;
}

void closeNewFile(AVIOContext** io) {
    if (*io == nullptr)
        return;
    avio_flush(*io);
    auto* descriptor = static_cast<int*>((*io)->opaque);
    ::close(*descriptor);
    delete descriptor;
    av_freep(&(*io)->buffer);
    avio_context_free(io);
}

}  // namespace zelvo::platform
