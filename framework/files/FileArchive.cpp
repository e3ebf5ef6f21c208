/*
 * Reads entries of one zip file through minizip and keeps the header of the current entry in
 * `entryInfo`. A look-up opens the archive on demand, positions it and refreshes that record;
 * openEntry, read and closeEntry then work on the same position. readWholeEntry runs the full
 * sequence and checks size, checksum and end. Methods call each other with the lock held, which is
 * why it must be re-entrant. Library errors while an entry is opened, read or closed lead to
 * close(), after which `handle` is null and further reads are refused.
 */
#include "framework/files/FileArchive.h"

#include <algorithm>
#include <array>
#include <climits>
#include <filesystem>
#include <minizip/unzip.h>
#include <zlib.h>

#include "framework/files/Files.h"

namespace QZ2 {

namespace {

// minizip's own case rule: 1 exact, 2 ASCII letters without regard to case.
constexpr int kCaseInsensitive = 2;

// The header holds the handle as `void*`, so it needs no minizip types; the cast back is made
// here.
unzFile zip(void* handle) { return static_cast<unzFile>(handle); }

// In a 32-bit size field this value means that the real size stands in the zip64 extra field.
constexpr uint64_t kZip64Marker = 0xFFFFFFFFu;

// Little-endian: starts at the highest byte and shifts down, so the bytes 34 12 give 0x12, then
// 0x1234.
uint64_t readLe(const unsigned char* p, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

// Fills sizes that the central directory marks as 0xFFFFFFFF from the entry's
// zip64 extra field. minizip should, but on 64-bit Linux it compares them with a
// 64-bit -1 and keeps the marker.
void applyZip64Sizes(const unsigned char* extra, size_t length, uint64_t& uncompressed, uint64_t& compressed)
{
    for (size_t at = 0; at + 4 <= length;) {
        const auto id = readLe(extra + at, 2);
        const auto size = size_t(readLe(extra + at + 2, 2));
        const unsigned char* field = extra + at + 4;
        // A record that runs past the buffer ends the scan, as one cut off at 4096 bytes does; the
        // sizes then keep their marker.
        if (at + 4 + size > length)
            return;
        if (id == 0x0001) {
            size_t used = 0;
            for (uint64_t* value : {&uncompressed, &compressed}) {
                // The field holds only the sizes that were marked, uncompressed first. If only the
                // compressed size is marked, its eight bytes therefore start at offset 0, not 8.
                if (*value != kZip64Marker)
                    continue;
                if (used + 8 > size)
                    return;
                *value = readLe(field + used, 8);
                used += 8;
            }
            return;
        }
        // Skips a foreign record: four bytes of id and length, then its data.
        at += 4 + size;
    }
}

} // namespace

FileMode resolveFileMode(FileMode mode)
{
    if (mode != FILEMODE_DEFAULT)
        return mode;
    // Without an archive the default means loose files; with one it is the mode createInstance
    // stored, which is not itself the default.
    return FileArchive::instance ? FileMode(globalFileMode) : FILEMODE_FILE;
}

FileArchive::FileArchive(const std::string& archiveName)
{
    close();
    this->archiveName = archiveName;
}

FileArchive::~FileArchive()
{
    if (isOpenMark)
        close();
}

void FileArchive::createInstance(const std::string& name, FileMode mode)
{
    std::string archiveName = name;
    if (archiveName.empty()) {
        std::error_code error;
        // The error overload keeps a failed file check from throwing. If the file is absent the
        // name stays empty, and open() then gets no handle.
        if (std::filesystem::is_regular_file("data.dat", error)) {
            archiveName = "data.dat";
            if (mode != FILEMODE_ENCRYPTZIP)
                mode = FILEMODE_ZIP;
        }
    }
    auto* archive = new FileArchive(archiveName);
    archive->addRef();
    if (instance)
        instance->release();
    instance = archive;
    globalFileMode = mode == FILEMODE_DEFAULT ? FILEMODE_ENCRYPTZIP : mode;
}

void FileArchive::destroyInstance()
{
    if (FileArchive* archive = instance) {
        // Cleared before the release, so code that runs during destruction does not find the dying
        // archive through `instance`.
        instance = nullptr;
        archive->release();
    }
}

void FileArchive::addName(const std::string& name)
{
    std::lock_guard guard(lock);
    names.pushBack(name);
}

void FileArchive::setArchiveName(const std::string& name)
{
    std::lock_guard guard(lock);
    // An open archive must be closed before the name changes: open() does nothing while the mark
    // is set, so the old file would stay in use.
    close();
    archiveName = name;
}

std::string FileArchive::getArchiveName()
{
    std::lock_guard guard(lock);
    return archiveName;
}

void FileArchive::open()
{
    std::lock_guard guard(lock);
    if (isOpenMark)
        return;
    handle = archiveName.empty() ? nullptr : unzOpen64(toHostPath(archiveName).c_str());
    // Set even when the library gave no handle, so isOpen() alone does not prove that entries can
    // be read; the methods here test `handle` as well.
    isOpenMark = true;
}

void FileArchive::close()
{
    std::lock_guard guard(lock);
    if (!isOpenMark)
        return;
    if (handle)
        unzClose(zip(handle));
    handle = nullptr;
    isOpenMark = false;
    isEntryOpenMark = false;
}

bool FileArchive::gotoFirstEntry()
{
    std::lock_guard guard(lock);
    open();
    if (!handle || unzGoToFirstFile(zip(handle)) != UNZ_OK)
        return false;
    readEntryInfo();
    return true;
}

// Continues from the current position and does not open the archive, so gotoFirstEntry or a
// look-up must come first. False also marks the end of the list.
bool FileArchive::gotoNextEntry()
{
    std::lock_guard guard(lock);
    if (!handle || unzGoToNextFile(zip(handle)) != UNZ_OK)
        return false;
    readEntryInfo();
    return true;
}

bool FileArchive::locateEntry(const std::string& name)
{
    std::lock_guard guard(lock);
    const std::string normal = normalisePath(name);
    open();
    // A miss returns before the record is refreshed: `entryInfo` still describes the earlier
    // entry, so check the result before using it.
    if (!handle || unzLocateFile(zip(handle), normal.c_str(), kCaseInsensitive) != UNZ_OK)
        return false;
    readEntryInfo();
    return true;
}

void FileArchive::openEntryByName(const std::string& name)
{
    std::lock_guard guard(lock);
    locateEntry(name);
    openEntry();
}

int FileArchive::openEntry()
{
    std::lock_guard guard(lock);
    // minizip reads one entry at a time, so the previous one is closed first. If that close fails,
    // the archive closes too, `handle` is null and the result is UNZ_PARAMERROR.
    closeEntry();
    const int result = handle ? unzOpenCurrentFile(zip(handle)) : UNZ_PARAMERROR;
    if (result != UNZ_OK)
        close();
    isEntryOpenMark = true;
    return result;
}

void FileArchive::readEntryInfo()
{
    std::lock_guard guard(lock);
    if (!handle)
        return;
    unz_file_info64 info{};
    // One byte larger than the length passed on and filled with zeros, so a name cut at 255
    // characters is still terminated.
    char name[256] = {};
    std::array<unsigned char, 4096> extra{}; // the zip64 field comes early; a cut-off rest is ignored
    if (unzGetCurrentFileInfo64(zip(handle), &info, name, 255, extra.data(), uLong(extra.size()), nullptr, 0) !=
        UNZ_OK)
        return;
    uint64_t uncompressed = info.uncompressed_size;
    uint64_t compressed = info.compressed_size;
    // `size_file_extra` is the full length from the header and may exceed what was copied; the
    // smaller of the two keeps the scan inside the buffer.
    applyZip64Sizes(extra.data(), std::min<size_t>(extra.size(), info.size_file_extra), uncompressed, compressed);
    entryInfo.versionMadeBy = uint32_t(info.version);
    entryInfo.versionNeeded = uint32_t(info.version_needed);
    entryInfo.flags = uint32_t(info.flag);
    entryInfo.compressionMethod = uint32_t(info.compression_method);
    entryInfo.dosDate = uint32_t(info.dosDate);
    entryInfo.crc = uint32_t(info.crc);
    // Entries of 4 GB and more keep the marker, which no read accepts.
    entryInfo.compressedSize = uint32_t(std::min(compressed, kZip64Marker));
    entryInfo.uncompressedSize = uint32_t(std::min(uncompressed, kZip64Marker));
    entryInfo.internalAttributes = uint32_t(info.internal_fa);
    entryInfo.externalAttributes = uint32_t(info.external_fa);
    entryInfo.name = name;
}

void FileArchive::closeEntry()
{
    std::lock_guard guard(lock);
    if (!isEntryOpenMark)
        return;
    isEntryOpenMark = false;
    // A checksum mismatch is reported here, after the last byte was read.
    if (!handle || unzCloseCurrentFile(zip(handle)) != UNZ_OK)
        close();
}

// Points at the archive's own record, which the next successful look-up overwrites; copy whatever
// must last longer.
ArchiveEntryInfo* FileArchive::getEntryInfo() { return &entryInfo; }

unsigned char FileArchive::readByte()
{
    unsigned char byte = 0;
    read(&byte, 1);
    return byte;
}

int FileArchive::read(void* buffer, int length)
{
    std::lock_guard guard(lock);
    if (!handle)
        return UNZ_PARAMERROR;
    // Returns 0 at the end of the entry. A negative length counts as 0, since as unsigned it would
    // become a huge request.
    const int result = unzReadCurrentFile(zip(handle), buffer, unsigned(length < 0 ? 0 : length));
    if (result < 0)
        close();
    return result;
}

int FileArchive::readEntry(MemoryBuffer_t<unsigned char>& buffer)
{
    std::lock_guard guard(lock);
    buffer.free();
    // Buffer sizes are `int`, so 0x7FFFFFFF is the largest accepted; the 0xFFFFFFFF marker of
    // entries of 4 GB and more is refused here as well.
    if (entryInfo.uncompressedSize > uint32_t(INT32_MAX))
        return -1;
    const int size = int(entryInfo.uncompressedSize);
    if (!buffer.allocate(size))
        return -1;
    int done = 0;
    // The library may deliver less than asked per call; read until the entry ends.
    while (done < size) {
        const int result = read(buffer.data() + done, size - done);
        if (result < 0)
            return result;
        // The entry ended before its stated size; the short count is returned and readWholeEntry
        // rejects it.
        if (result == 0)
            break;
        done += result;
    }
    return done;
}

bool FileArchive::isEntryEnd()
{
    std::lock_guard guard(lock);
    // unzeof gives a negative error when no entry is open, hence the comparison with 1.
    return handle && unzeof(zip(handle)) == 1;
}

bool FileArchive::isOpen()
{
    std::lock_guard guard(lock);
    return isOpenMark;
}

bool FileArchive::isEntryOpen()
{
    std::lock_guard guard(lock);
    return isEntryOpenMark;
}

bool FileArchive::readWholeEntry(const std::string& name, MemoryBuffer_t<unsigned char>& buffer)
{
    std::lock_guard guard(lock);
    if (!locateEntry(name))
        return false;
    if (openEntry() != UNZ_OK) {
        buffer.free();
        return false;
    }
    const int read = readEntry(buffer);
    // Both comparisons matter: for a refused entry marked 0xFFFFFFFF the cast gives -1, equal to
    // the error in `read`, and only the empty buffer's size tells them apart.
    bool ok = read == buffer.size() && read == int(entryInfo.uncompressedSize);
    // minizip checks the CRC only when its own size count ends at zero, which it
    // does not for zip64 entries: check it here for every entry.
    ok = ok && uint32_t(crc32(0L, buffer.data(), uInt(buffer.size()))) == entryInfo.crc;
    // Any byte more than the header promised means the entry is not what it says.
    if (ok && isOpenMark && handle) {
        unsigned char extra = 0;
        ok = unzReadCurrentFile(zip(handle), &extra, 1) == 0;
    }
    closeEntry();
    ok = ok && isOpenMark; // a failed close (checksum) closed the archive
    if (!ok)
        buffer.free();
    return ok;
}

} // namespace QZ2
