#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace zelvo::sim {

class Vfs;

// The phone's media store: the photos and videos in the shared storage's
// DCIM, Pictures and Movies folders, each with a row id that stays the same
// for the same path while the phone runs.
class MediaStore {
  public:
    explicit MediaStore(const Vfs& vfs);

    struct Item {
        int64_t id = 0;
        int mediaType = 0;  // 1 image, 3 video
        uint64_t size = 0;
        int64_t modifiedSeconds = 0;
        int64_t durationMs = 0;  // videos; 0 when unknown or for photos
        std::string path;        // "/storage/emulated/0/DCIM/Camera/a.jpg"
    };

    // Every photo and video, in id order.
    std::vector<Item> scan();
    std::optional<Item> find(int64_t id);
    // content call ... scan_file: the id given to a path (assigned when new).
    int64_t idOf(const std::string& canonicalPath);

    // The thumbnail of an item, as a phone's media store gives it: the file
    // the phone keeps in the folder's ".thumbnails" (Pictures for photos,
    // Movies for videos) when there is one, as it is; otherwise a JPEG of the
    // picture (a video's first frame) scaled to fit 320 × 320. Nothing when
    // the picture cannot be decoded.
    std::optional<std::string> thumbnail(const Item& item) const;

  private:
    std::optional<Item> itemAt(int64_t id, const std::string& path);
    int64_t durationOf(const std::string& hostPath, uint64_t size, int64_t modified);

    const Vfs& vfs_;
    std::mutex mutex_;
    std::map<std::string, int64_t> ids_;
    // Video durations by host path, with the size and time they were read at.
    std::map<std::string, std::tuple<uint64_t, int64_t, int64_t>> durations_;
    int64_t nextId_ = 1000;
};

}  // namespace zelvo::sim
