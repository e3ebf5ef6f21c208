#pragma once
// The one zip archive the data files may come from ("data.dat" in the data
// folder), read through minizip.
//
// The archive has one current entry: a look-up, open, read and close of an entry
// form one unit. The archive's lock (re-entrant) is taken by every operation and
// must be held across such a unit by a caller that does it by hand; readFile and
// readWholeEntry do. Errors of the zip library while an entry is opened, read or
// closed close the archive; the next look-up opens it again. A failed open is not
// retried until close or setArchiveName. Entry names are compared without regard
// to ASCII case. The manifest's "filearchive" command makes the instance; the
// application releases it at shutdown. Main thread and loader thread.
#include <cstdint>
#include <mutex>
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/QZVector.h"
#include "framework/core/TypeRecords.h"
#include "framework/files/FileMode.h"
#include "framework/files/MemoryBuffer.h"

namespace QZ2 {

// Copies of the zip header fields of the current entry.
struct ArchiveEntryInfo {
    uint32_t versionMadeBy = 0;
    uint32_t versionNeeded = 0;
    uint32_t flags = 0;
    uint32_t compressionMethod = 0;
    uint32_t dosDate = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    std::string name; // at most 255 characters
};

class FileArchive : public BaseObject, public iInstance<FileArchive> {
    QZ2_OBJECT(types::FileArchive)
public:
    explicit FileArchive(const std::string& archiveName);
    ~FileArchive() override;
    FileArchive(const FileArchive&) = delete;
    FileArchive& operator=(const FileArchive&) = delete;

    // Makes the archive the instance (held once) and sets globalFileMode: an
    // empty name becomes "data.dat" when that file exists in the working folder
    // (the mode then becomes 2 unless it is 4); mode 0 becomes 4.
    static void createInstance(const std::string& name, FileMode mode);
    // Releases the instance and clears it.
    static void destroyInstance();

    virtual void addName(const std::string& name);
    virtual void setArchiveName(const std::string& name);
    virtual std::string getArchiveName();
    virtual void open();
    virtual void close();
    virtual bool gotoFirstEntry();
    virtual bool gotoNextEntry();
    virtual bool locateEntry(const std::string& name);
    virtual void openEntryByName(const std::string& name);
    // The zip library's result (0 when the entry is open).
    virtual int openEntry();
    virtual void readEntryInfo();
    virtual void closeEntry();
    virtual ArchiveEntryInfo* getEntryInfo();
    virtual unsigned char readByte();
    // Bytes read, or the zip library's negative error.
    virtual int read(void* buffer, int length);
    // Replaces the buffer's contents with the current entry, read whole. Returns
    // the bytes read, or a negative error; an entry of 2 GiB or more is refused
    // (-1) and leaves the buffer empty.
    virtual int readEntry(MemoryBuffer_t<unsigned char>& buffer);
    virtual bool isEntryEnd();
    virtual bool isOpen();
    virtual bool isEntryOpen();

    // Locates, opens, reads and closes the entry under the archive's lock. True
    // only when the whole entry was read and its checksum matched; else the
    // buffer is emptied (a missing entry leaves it as it was).
    [[nodiscard]] bool readWholeEntry(const std::string& name, MemoryBuffer_t<unsigned char>& buffer);

    // Held by every operation; hold it across a look-up, open, read and close.
    [[nodiscard]] std::recursive_mutex& getLock() { return lock; }

private:
    QZVector<std::string> names;
    void* handle = nullptr; // the zip library's handle; null when closed or not opened
    std::string archiveName;
    bool isOpenMark = false;
    bool isEntryOpenMark = false;
    ArchiveEntryInfo entryInfo;
    std::recursive_mutex lock;
};

} // namespace QZ2
