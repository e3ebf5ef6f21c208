/*
 * writeZip() packs a list of ZipEntry values into a new archive, in list order, and answers
 * whether each step succeeded.
 */
#pragma once
// Builds zip archives for the tests with minizip's writer.
#include <minizip/zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kv::test {

struct ZipEntry {
    std::string name;
    std::string data;
    bool stored = false; // no compression
};

inline bool writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        // After a failed step, && skips the calls for the remaining entries, but zipClose() below
        // still runs to give the handle back.
        ok = ok &&
             zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 e.stored ? 0 : Z_DEFLATED, e.stored ? 0 : Z_DEFAULT_COMPRESSION) == ZIP_OK &&
             zipWriteInFileInZip(zip, e.data.data(), unsigned(e.data.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace kv::test
