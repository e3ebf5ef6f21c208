#pragma once
// Helpers of the tests that read and save data files: a fresh working folder
// without an archive, whole-file bytes, and zip archives made with minizip's writer.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/files/FileArchive.h"
#include "framework/files/MemoryBuffer.h"
#include "tests/support/TestEnvironment.h"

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
        ok = ok &&
             zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 e.stored ? 0 : Z_DEFLATED, e.stored ? 0 : Z_DEFAULT_COMPRESSION) == ZIP_OK &&
             zipWriteInFileInZip(zip, e.data.data(), unsigned(e.data.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

inline void writeBytes(const std::filesystem::path& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string asText(const QZ2::MemoryBuffer_t<unsigned char>& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.data()), size_t(buffer.size()));
}

// Each test runs in a fresh working folder with no archive; the global file mode
// is put back afterwards.
class WorkingFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        dir = makeTempDir("work");
        std::filesystem::current_path(dir);
        QZ2::FileArchive::destroyInstance();
    }
    void TearDown() override
    {
        QZ2::FileArchive::destroyInstance();
        QZ2::globalFileMode = QZ2::FILEMODE_ENCRYPTZIP;
        std::filesystem::current_path(previous);
    }
    std::filesystem::path previous, dir;
    QZ2::MemoryBuffer_t<unsigned char> buffer;
};

} // namespace kv::test
