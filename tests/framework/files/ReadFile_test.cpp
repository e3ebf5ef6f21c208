/*
 * Checks reading a whole file into the fixture's buffer, from loose files and from an archive. The
 * mode decides the source and whether the bytes are unscrambled, and the name asked for is the
 * plain one even where the stored name ends in ".!". The buffer is reused from one read to the
 * next, so what it still holds after a failure is part of what is tested.
 */
#include "framework/files/ReadFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/files/FileArchive.h"
#include "framework/files/Scrambler.h"
#include "tests/framework/files/FileFixtures.h"

namespace fs = std::filesystem;

namespace {

std::string scrambled(std::string text)
{
    QZ2::scrambleBuffer(int32_t(text.size()), reinterpret_cast<unsigned char*>(text.data()));
    return text;
}

using ReadFileTest = kv::test::WorkingFolderTest;
using kv::test::asText;
using kv::test::writeBytes;

TEST_F(ReadFileTest, LooseFilesPlainAndScrambled)
{
    fs::create_directories("props");
    writeBytes("props/a.xml", "plain text");
    writeBytes("props/b.xml.!", scrambled("secret \x80\xff"));
    // Backslashes in the path work as separators, and the next read shows that "./" and a doubled
    // slash are tolerated too.
    ASSERT_TRUE(QZ2::readFile(1, "props\\a.xml", buffer));
    EXPECT_EQ(asText(buffer), "plain text");
    ASSERT_TRUE(QZ2::readFile(3, "./props//b.xml", buffer));
    EXPECT_EQ(asText(buffer), "secret \x80\xff");
    // No archive: the default mode reads loose files.
    ASSERT_TRUE(QZ2::readFile(0, "props/a.xml", buffer));
    EXPECT_EQ(asText(buffer), "plain text");
    // Archive modes without an archive fail.
    EXPECT_FALSE(QZ2::readFile(2, "props/a.xml", buffer));
}

TEST_F(ReadFileTest, MissingOrEmptyLooseFileFailsAndKeepsBuffer)
{
    writeBytes("empty.xml", "");
    writeBytes("keep.xml", "kept");
    // This read fills the buffer, so the last check can tell that three failures left it
    // untouched.
    ASSERT_TRUE(QZ2::readFile(1, "keep.xml", buffer));
    EXPECT_FALSE(QZ2::readFile(1, "empty.xml", buffer));
    EXPECT_FALSE(QZ2::readFile(1, "missing.xml", buffer));
    EXPECT_FALSE(QZ2::readFile(3, "keep.xml", buffer)); // stored without ".!"
    EXPECT_EQ(asText(buffer), "kept");
}

TEST_F(ReadFileTest, ArchiveEntriesIgnoreCaseAndDescramble)
{
    ASSERT_TRUE(kv::test::writeZip("data.dat", {{"props/lower.xml", "lower"},
                                                {"PROPS/UPPER.XML", "upper", true},
                                                {"props/s.xml.!", scrambled("hidden")},
                                                {"empty.xml", ""}}));
    QZ2::FileArchive::createInstance("", 1); // finds data.dat, reads it as "zip"
    EXPECT_EQ(QZ2::globalFileMode, QZ2::FILEMODE_ZIP);
    EXPECT_EQ(QZ2::FileArchive::instance->getArchiveName(), "data.dat");
    // Case differs from the stored name in both directions over these two reads. With the archive
    // open, mode 0 now reads from it.
    ASSERT_TRUE(QZ2::readFile(0, "Props/LOWER.xml", buffer));
    EXPECT_EQ(asText(buffer), "lower");
    ASSERT_TRUE(QZ2::readFile(2, "props\\upper.xml", buffer));
    EXPECT_EQ(asText(buffer), "upper");
    ASSERT_TRUE(QZ2::readFile(4, "props/s.xml", buffer));
    EXPECT_EQ(asText(buffer), "hidden");
    // An empty archive entry is a success that clears the buffer, which held "hidden"; an empty
    // loose file is a failure.
    ASSERT_TRUE(QZ2::readFile(2, "empty.xml", buffer));
    EXPECT_TRUE(buffer.empty());
    // No fallback between archive and disk.
    writeBytes("loose.xml", "loose");
    EXPECT_FALSE(QZ2::readFile(2, "loose.xml", buffer));
    EXPECT_FALSE(QZ2::readFile(1, "props/lower.xml", buffer));
}

} // namespace
