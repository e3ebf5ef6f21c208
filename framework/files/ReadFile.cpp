/*
 * Reads a whole file into a memory buffer, either from disk through the C stream calls or from the
 * one archive instance. The mode decides both the stored name and the source, and the other source
 * is not tried when the chosen one fails. Bytes stored scrambled are descrambled in place as the
 * last step, so callers get plain data. Each failing path fills in a cause, and missing is set
 * apart from other failures.
 */
#include "framework/files/ReadFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/stat.h>

#include "framework/files/Files.h"
#include "framework/files/FileArchive.h"
#include "framework/files/Scrambler.h"

namespace QZ2 {

namespace {

bool readLooseFile(const std::string& name, MemoryBuffer_t<unsigned char>& buffer, ReadFailure& failure)
{
    // Must be called before anything else can change errno; only ENOENT counts as missing, so a
    // file without read permission is reported as present but unreadable.
    const auto fail = [&](int error) {
        failure.missing = error == ENOENT;
        failure.cause = std::strerror(error);
        return false;
    };
    errno = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(toHostPath(name).c_str(), "rb"), &std::fclose);
    if (!file)
        return fail(errno);
    // A folder opens like a file here; its "size" is no size at all.
    if (struct stat info {}; ::fstat(::fileno(file.get()), &info) == 0 && S_ISDIR(info.st_mode))
        return fail(EISDIR);
    // The length comes from seeking to the end and asking for the position, so the stream has to
    // be moved back to the start before the read.
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return fail(errno);
    const long length = std::ftell(file.get());
    if (length < 0)
        return fail(errno);
    if (length == 0) {
        failure.cause = "it is empty";
        return false;
    }
    // The buffer's size is an int32_t; a larger length would be cut by the cast at the allocation.
    if (length > INT32_MAX) {
        failure.cause = "it is too large";
        return false;
    }
    if (std::fseek(file.get(), 0, SEEK_SET) != 0)
        return fail(errno);
    if (!buffer.allocate(int32_t(length))) {
        failure.cause = "no memory for its " + std::to_string(length) + " bytes";
        return false;
    }
    // Cleared so that an error number left by an earlier call is not taken for the cause of a
    // short read.
    errno = 0;
    if (std::fread(buffer.data(), 1, size_t(length), file.get()) != size_t(length)) {
        buffer.free(); // a short read hands over nothing half-filled
        if (std::ferror(file.get()) && errno != 0)
            return fail(errno);
        failure.cause = "it was cut short while it was read";
        return false;
    }
    return true;
}

} // namespace

bool readFile(FileMode mode, const std::string& path, MemoryBuffer_t<unsigned char>& buffer, ReadFailure* failure)
{
    ReadFailure ignored;
    ReadFailure& why = failure ? *failure : ignored;
    why = ReadFailure{};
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
        if (!ok) {
            why.missing = !archive;
            if (archive) {
                // The entry is looked up again after the failed read, under the archive's lock, to
                // tell an absent entry from one that is there but would not read.
                std::lock_guard guard(archive->getLock());
                why.missing = !archive->locateEntry(stored);
            }
            why.cause = !archive ? "there is no archive" : why.missing ? "the archive has no such entry"
                                                                       : "its archive entry could not be read";
        }
    } else {
        ok = readLooseFile(stored, buffer, why);
    }
    // The XOR is its own inverse, so the call that scrambles on saving also restores here. It runs
    // only after a successful read, and a size of 0 changes nothing.
    if (ok && isScrambledMode(mode))
        scrambleBuffer(buffer.size(), buffer.data());
    return ok;
}

} // namespace QZ2
