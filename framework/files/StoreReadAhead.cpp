/*
 * Parses a property file ahead of its use and later hands the store over if the file's size and
 * modification time still match. The stamp taken in read is compared with a fresh one in take,
 * which also empties the entry.
 */
#include "framework/files/StoreReadAhead.h"

#include "framework/files/Files.h"

namespace QZ2 {

std::optional<FileStamp> FileStamp::of(const std::string& file)
{
    const std::string path = toHostPath(file);
    std::error_code error;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    stamp.time = std::filesystem::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return stamp;
}

StoreReadAhead StoreReadAhead::read(const std::string& file, bool condenseWhiteSpace)
{
    // Stamped before the read: a change while it reads shows at the hand-over.
    StoreReadAhead entry{file, new PropertyStore(file), FileStamp::of(file)};
    entry.store->setMode(FILEMODE_FILE);
    entry.store->setCondenseWhiteSpace(condenseWhiteSpace);
    entry.store->setLogFaults(false);
    if (!entry.store->loadAll())
        entry.store = nullptr;
    return entry;
}

SmartPtr<PropertyStore> StoreReadAhead::take()
{
    SmartPtr<PropertyStore> taken = std::move(store);
    // Without the check for an absent stamp, two failed stamps would compare equal and pass as
    // unchanged.
    if (!taken || !stamp || FileStamp::of(file) != stamp)
        return nullptr;
    taken->setLogFaults(true);
    return taken;
}

} // namespace QZ2
