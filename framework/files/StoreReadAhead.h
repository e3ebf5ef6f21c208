#pragma once
// One property file parsed on a worker thread for a load that comes later on the
// main thread, and the check at hand-over that it still is what the file holds.
//
// The store is read as a loose file, without logging: a file that fails to read
// or parse is not offered, so the load that needs it meets the fault itself and
// reports it where it always did. A file whose size or modification time changed
// since it was read is not offered either. The entry is the worker's until it is
// published (under the owner's lock); after that only the taker touches it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/files/PropertyStore.h"

namespace QZ2 {

// What a reader saw of a file: another size or time later means it changed.
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    bool operator==(const FileStamp&) const = default;

    // The loose file's stamp; none when it cannot be had.
    [[nodiscard]] static std::optional<FileStamp> of(const std::string& file);
};

struct StoreReadAhead {
    std::string file;
    SmartPtr<PropertyStore> store; // null when it did not load whole, or once taken
    std::optional<FileStamp> stamp;

    // Reads and parses `file` as a loose file with that white-space setting (the
    // other switches at their defaults, comments dropped).
    [[nodiscard]] static StoreReadAhead read(const std::string& file, bool condenseWhiteSpace);
    // The store (once), when it loaded whole and the file is unchanged since; its
    // faults are logged again from here on. Null otherwise.
    [[nodiscard]] SmartPtr<PropertyStore> take();
};

} // namespace QZ2
