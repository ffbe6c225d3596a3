#include "core/platform/zip_archive.h"

#include <zip.h>

#include <memory>

namespace zelvo::platform {
namespace {

struct ArchiveClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

struct FileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

using Archive = std::unique_ptr<zip_t, ArchiveClose>;

// The archive over bytes, checked for consistency; null when it is none.
Archive openArchive(std::string_view bytes) {
    // libzip opens no bytes at all as a new, empty archive: that is no file.
    if (bytes.empty())
        return nullptr;
    zip_error_t error;
    zip_error_init(&error);
    // The source does not own the bytes (freep 0); the archive owns the source
    // once opened, and frees it when it is discarded.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return nullptr;
    }
    Archive archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!archive)
        zip_source_free(source);
    return archive;
}

}  // namespace

ZipContents zipArchiveEntry(std::string_view bytes, const char* entry) {
    const Archive archive = openArchive(bytes);
    if (!archive)
        return ZipContents::notZip;
    return zip_name_locate(archive.get(), entry, 0) >= 0 ? ZipContents::holdsEntry
                                                         : ZipContents::noEntry;
}

}  // namespace zelvo::platform

namespace zelvo::platform {

std::optional<std::string> zipEntryBytes(std::string_view bytes, const char* entry,
                                         std::size_t maxSize) {
    const Archive archive = openArchive(bytes);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (!archive || zip_stat(archive.get(), entry, 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > maxSize) {
        return std::nullopt;
    }
    std::unique_ptr<zip_file_t, FileClose> file(zip_fopen(archive.get(), entry, 0));
    if (!file)
        return std::nullopt;
    std::string content(static_cast<std::size_t>(stat.size), '\0');
    const zip_int64_t read = zip_fread(file.get(), content.data(), content.size());
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
        return std::nullopt;
    return content;
}

}  // namespace zelvo::platform
