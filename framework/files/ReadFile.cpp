#include "framework/files/ReadFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "framework/files/Files.h"
#include "framework/files/FileArchive.h"
#include "framework/files/Scrambler.h"

namespace QZ2 {

namespace {

bool readLooseFile(const std::string& name, MemoryBuffer_t<unsigned char>& buffer)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(toHostPath(name).c_str(), "rb"), &std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long length = std::ftell(file.get());
    if (length <= 0 || length > INT32_MAX || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return false;
    if (!buffer.allocate(int32_t(length)))
        return false;
    if (std::fread(buffer.data(), 1, size_t(length), file.get()) != size_t(length)) {
        buffer.free(); // a short read hands over nothing half-filled
        return false;
    }
    return true;
}

} // namespace

bool readFile(FileMode mode, const std::string& path, MemoryBuffer_t<unsigned char>& buffer)
{
    const std::string normal = normalisePath(path);
    const std::string stored = makeStoredFileName(mode, normal);
    mode = resolveFileMode(mode);

    bool ok = false;
    if (mode == FILEMODE_ZIP || mode == FILEMODE_ENCRYPTZIP) {
        // Without an archive, an archive read fails like a missing entry. No
        // reference is taken: counts are not atomic, and the archive outlives
        // the loader thread.
        FileArchive* archive = FileArchive::instance;
        ok = archive && archive->readWholeEntry(stored, buffer);
    } else {
        ok = readLooseFile(stored, buffer);
    }
    if (ok && isScrambledMode(mode))
        scrambleBuffer(buffer.size(), buffer.data());
    return ok;
}

} // namespace QZ2
