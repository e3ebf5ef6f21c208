/*
 * Checks how zip archives are opened, searched, walked and read whole, and how the requested file
 * mode and archive name settle the global mode. Tests make their archives with minizip's writer or
 * with external tools, and some then patch bytes of the finished file before a FileArchive reads
 * it. One rule recurs: a read that fails on an entry it found leaves the buffer empty, while a
 * name that is not found leaves the buffer as it was. Both the working folder and the shared
 * buffer come from the fixture.
 */
#include "framework/files/FileArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/framework/files/FileFixtures.h"
#include "tests/support/ExternalTools.h"

namespace fs = std::filesystem;

namespace {

using FileArchiveTest = kv::test::WorkingFolderTest;
using kv::test::asText;
using kv::test::readBytes;
using kv::test::writeBytes;

TEST_F(FileArchiveTest, ArchiveModeSelection)
{
    QZ2::FileArchive::createInstance("", 1); // no data.dat: a nameless archive
    EXPECT_EQ(QZ2::FileArchive::instance->getArchiveName(), "");
    EXPECT_EQ(QZ2::globalFileMode, 1);
    QZ2::FileArchive::createInstance("", 0);
    EXPECT_EQ(QZ2::globalFileMode, 4);
    // One byte is no zip archive, so the look-up at the end of this test has to fail.
    writeBytes("data.dat", "x");
    QZ2::FileArchive::createInstance("", 4);
    EXPECT_EQ(QZ2::globalFileMode, 4);
    QZ2::FileArchive::createInstance("", 3);
    EXPECT_EQ(QZ2::globalFileMode, 2);
    // Mode 0 asks for the mode in force, here the 2 left by the call above. An explicit 3 comes
    // back unchanged, although createInstance has just turned the same 3 into 2.
    EXPECT_EQ(QZ2::resolveFileMode(0), 2);
    EXPECT_EQ(QZ2::resolveFileMode(3), 3);
    // An archive the library cannot open fails every look-up, and is not retried.
    EXPECT_FALSE(QZ2::FileArchive::instance->readWholeEntry("anything.xml", buffer));
    EXPECT_TRUE(QZ2::FileArchive::instance->isOpen());
}

// Offsets of the fields of a zip's one entry, found by their signatures.
size_t find(const std::string& zip, const char* signature) { return zip.find(std::string(signature, 4)); }

TEST_F(FileArchiveTest, CorruptEntryFailsWithEmptyBuffer)
{
    const std::string text(2000, 'a');
    ASSERT_TRUE(kv::test::writeZip("bad.zip", {{"x.txt", text, true}}));
    std::string zip = readBytes("bad.zip");
    // The local header takes 30 bytes and the name "x.txt" 5, so this hits byte 100 of the data.
    // The entry is stored, so the flip turns one 'a' into '`' and leaves the length alone: only
    // the checksum can tell.
    zip[find(zip, "PK\x03\x04") + 30 + 5 + 100] ^= 1; // one stored byte flipped: checksum fails
    writeBytes("bad.zip", zip);
    QZ2::FileArchive archive("bad.zip");
    // Filled beforehand, so that an empty buffer afterwards proves the failed read cleared it.
    ASSERT_TRUE(buffer.allocate(3));
    EXPECT_FALSE(archive.readWholeEntry("x.txt", buffer));
    EXPECT_TRUE(buffer.empty());
    // The failure closed the archive; the next look-up opens it again.
    EXPECT_FALSE(archive.isOpen());
    // The directory is undamaged, so the entry is still found, and in another letter case.
    EXPECT_TRUE(archive.locateEntry("X.TXT"));
}

TEST_F(FileArchiveTest, TruncatedEntryFailsWithEmptyBuffer)
{
    const std::string text(5000, 'b');
    ASSERT_TRUE(kv::test::writeZip("short.zip", {{"x.txt", text}, {"y.txt", "fine"}}));
    std::string zip = readBytes("short.zip");
    // Promise more bytes than the compressed stream holds, in both headers.
    auto grow = [&](size_t at) { zip[at] = char(zip[at] + 16); };
    // Offset 22 in the local header and 24 in the central one hold the low byte of the
    // uncompressed size. 5000 is 0x1388, so adding 16 gives 0x1398, or 5016, with no carry into
    // the next byte.
    grow(find(zip, "PK\x03\x04") + 22);
    grow(find(zip, "PK\x01\x02") + 24);
    writeBytes("short.zip", zip);
    QZ2::FileArchive archive("short.zip");
    EXPECT_FALSE(archive.readWholeEntry("x.txt", buffer));
    EXPECT_TRUE(buffer.empty());
    // A bad entry must not spoil its neighbours in the same archive.
    ASSERT_TRUE(archive.readWholeEntry("y.txt", buffer));
    EXPECT_EQ(asText(buffer), "fine");
}

TEST_F(FileArchiveTest, WalkingEntries)
{
    ASSERT_TRUE(kv::test::writeZip("walk.zip", {{"one", "1"}, {"two", "22"}}));
    QZ2::FileArchive archive("walk.zip");
    // Constructing the object opens nothing; the first walk or look-up does.
    EXPECT_FALSE(archive.isOpen());
    ASSERT_TRUE(archive.gotoFirstEntry());
    EXPECT_EQ(archive.getEntryInfo()->name, "one");
    ASSERT_TRUE(archive.gotoNextEntry());
    EXPECT_EQ(archive.getEntryInfo()->name, "two");
    EXPECT_EQ(archive.getEntryInfo()->uncompressedSize, 2u);
    EXPECT_FALSE(archive.gotoNextEntry());
    // Opening by name works although the walk has just run off the end, and it ignores letter
    // case.
    archive.openEntryByName("ONE");
    EXPECT_TRUE(archive.isEntryOpen());
    EXPECT_EQ(archive.readByte(), '1');
    // The entry holds a single byte, so its end is reached right after the first read.
    EXPECT_TRUE(archive.isEntryEnd());
    archive.closeEntry();
    EXPECT_FALSE(archive.isEntryOpen());
    EXPECT_TRUE(archive.isOpen());
}

TEST_F(FileArchiveTest, EntriesOf2GiBOrMoreAreRefused)
{
    ASSERT_TRUE(kv::test::writeZip("huge.zip", {{"x.txt", "small", true}}));
    std::string zip = readBytes("huge.zip");
    // The uncompressed size the central directory claims becomes 0x80000000.
    const size_t size = find(zip, "PK\x01\x02") + 24;
    // The field is little-endian, so these bytes read 0x80000000, one more than a signed 32-bit
    // integer can hold. The explicit length 4 is needed because the text starts with zero bytes.
    zip.replace(size, 4, std::string("\x00\x00\x00\x80", 4));
    writeBytes("huge.zip", zip);
    QZ2::FileArchive archive("huge.zip");
    // Locating only consults the directory and still succeeds; the refusal comes from reading.
    ASSERT_TRUE(archive.locateEntry("x.txt"));
    EXPECT_EQ(archive.getEntryInfo()->uncompressedSize, 0x80000000u);
    EXPECT_FALSE(archive.readWholeEntry("x.txt", buffer));
    EXPECT_TRUE(buffer.empty());
}

TEST_F(FileArchiveTest, ReadsFromTwoThreadsDoNotMix)
{
    // Different letters and lengths, so that any mixing shows up in the bytes or in the size.
    const std::string a(3000, 'a'), b(5000, 'b');
    ASSERT_TRUE(kv::test::writeZip("two.zip", {{"a", a}, {"b", b}}));
    QZ2::FileArchive archive("two.zip");
    auto run = [&archive](const char* name, const std::string& expected, bool& ok) {
        ok = true;
        QZ2::MemoryBuffer_t<unsigned char> own;
        // With ok tested last, every round still reads after a failure, and one bad read keeps the
        // result false. The archive is the only thing the threads share; each has a buffer of its
        // own.
        for (int i = 0; i < 200; ++i)
            ok = archive.readWholeEntry(name, own) && asText(own) == expected && ok;
    };
    bool okA = false, okB = false;
    std::thread first([&] { run("a", a, okA); });
    std::thread second([&] { run("b", b, okB); });
    // Both threads must be joined before the flags are read, and before the locals they refer to
    // go away.
    first.join();
    second.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
}

// Archives written by Info-ZIP's zip and by Python's zipfile, plain and zip64,
// stored and deflated, read back byte for byte.
TEST_F(FileArchiveTest, ArchivesFromOtherProgramsReadWhole)
{
    fs::create_directory("props");
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "<Integer id=\"n" + std::to_string(i) + "\" value=\"" + std::to_string(i * 7) + "\"/>\n";
    writeBytes("props/a.xml", text);
    writeBytes("props/one.txt", "x");
    // Python's writer, asked for zip64 records even for small entries.
    const auto pythonZip = [](const char* method, bool zip64) {
        // The script's arguments are the archive, the zipfile method constant, "64" or "32", then
        // the files to add. It sits in single quotes for the shell, so it may only use double
        // quotes itself.
        return std::string("python3 -c 'import sys, zipfile\n"
                           "z = zipfile.ZipFile(sys.argv[1], \"w\", getattr(zipfile, sys.argv[2]))\n"
                           "for n in sys.argv[4:]:\n"
                           "    with z.open(n, \"w\", force_zip64=sys.argv[3] == \"64\") as f: "
                           "f.write(open(n, \"rb\").read())\n"
                           "z.close()' zip.dat ") +
               method + (zip64 ? " 64" : " 32");
    };
    const struct {
        const char* name;
        std::string command;
    } cases[] = {
        {"zip", "zip -q zip.dat props/a.xml props/one.txt"},
        {"zip stored", "zip -q -0 zip.dat props/a.xml props/one.txt"},
        {"zip -fz", "zip -q -fz zip.dat props/a.xml props/one.txt"},
        {"zip -fz stored", "zip -q -fz -0 zip.dat props/a.xml props/one.txt"},
        {"python", pythonZip("ZIP_DEFLATED", false) + " props/a.xml props/one.txt"},
        {"python zip64", pythonZip("ZIP_DEFLATED", true) + " props/a.xml props/one.txt"},
        {"python zip64 stored", pythonZip("ZIP_STORED", true) + " props/a.xml props/one.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The zip tool adds to an existing archive, so the one from the previous case has to go.
        fs::remove("zip.dat");
        ASSERT_TRUE(kv::test::runTool(c.command));
        QZ2::FileArchive archive("zip.dat");
        ASSERT_TRUE(archive.readWholeEntry("props/a.xml", buffer));
        EXPECT_EQ(asText(buffer), text);
        // The info belongs to the entry read last, so this check must come before one.txt is read.
        EXPECT_EQ(archive.getEntryInfo()->uncompressedSize, text.size());
        ASSERT_TRUE(archive.readWholeEntry("props/one.txt", buffer));
        EXPECT_EQ(asText(buffer), "x");
    }

    // The library does not check the CRC of a zip64 entry; a flipped byte still fails.
    fs::remove("zip.dat");
    // Stored without compression, so that the text "n100" can be found and altered in the
    // archive's raw bytes.
    ASSERT_TRUE(kv::test::runTool("zip -q -fz -0 zip.dat props/a.xml"));
    std::string zip = readBytes("zip.dat");
    zip[zip.find("n100")] ^= 1;
    writeBytes("zip.dat", zip);
    QZ2::FileArchive archive("zip.dat");
    EXPECT_FALSE(archive.readWholeEntry("props/a.xml", buffer));
    EXPECT_TRUE(buffer.empty());
}

TEST_F(FileArchiveTest, MissingEntryLeavesBufferAlone)
{
    ASSERT_TRUE(kv::test::writeZip("a.zip", {{"present", "p"}}));
    QZ2::FileArchive archive("a.zip");
    // The size of 2 serves as a marker: it must survive the failed look-up, and the successful
    // read then replaces it with one byte.
    ASSERT_TRUE(buffer.allocate(2));
    EXPECT_FALSE(archive.readWholeEntry("absent", buffer));
    EXPECT_EQ(buffer.size(), 2);
    ASSERT_TRUE(archive.readWholeEntry("PRESENT", buffer));
    EXPECT_EQ(asText(buffer), "p");
}

} // namespace
