/*
 * Saves and loads 32-bit pictures through libpng's simplified interface and compares a rendered
 * picture with a stored one. The comparison loads the expected file, checks the size, then scans
 * the pixels; each mismatch leaves the actual picture on disk, and a match removes it.
 */
#include "tests/support/PictureCompare.h"

#include <png.h>

#include <cstdlib>
#include <string>

#include "tests/support/TestEnvironment.h"

namespace kv::test {

namespace {

png_image imageHeader(int width, int height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGRA; // little-endian ARGB words
    return image;
}

int channelDifference(uint32_t a, uint32_t b, int shift)
{
    // Both channels become int before the subtraction, so 0x10 against 0x20 gives 16 and not a
    // wrapped unsigned value.
    return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
}

} // namespace

bool writePng(const std::filesystem::path& path, const Picture& picture)
{
    png_image image = imageHeader(picture.width, picture.height);
    // The row stride counts components, which are single bytes in this format, hence width * 4.
    const bool ok =
        png_image_write_to_file(&image, path.string().c_str(), 0, picture.pixels.data(), picture.width * 4, nullptr);
    png_image_free(&image);
    return ok;
}

bool readPng(const std::filesystem::path& path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str()))
        return false;
    // Set only after the header is read, since that step fills in the file's own format; libpng
    // then converts whatever the file holds, such as RGB or grey, to this layout.
    image.format = PNG_FORMAT_BGRA;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.pixels.assign(size_t(picture.width) * size_t(picture.height), 0u);
    const bool ok = png_image_finish_read(&image, nullptr, picture.pixels.data(), picture.width * 4, nullptr);
    png_image_free(&image);
    return ok;
}

::testing::AssertionResult picturesMatch(const Picture& actual, const std::filesystem::path& expected, int tolerance,
                                         bool withAlpha)
{
    std::filesystem::path actualPath = expected;
    // Replaces only the last extension: menu.png gives menu.actual.png in the same folder.
    actualPath.replace_extension(".actual.png");
    auto fail = [&](const std::string& why) {
        writePng(actualPath, actual);
        return ::testing::AssertionFailure() << expected.string() << ": " << why << "; the actual picture is in "
                                             << actualPath.string();
    };
    Picture wanted;
    if (!readPng(expected, wanted))
        return fail("no expected picture");
    // Must come before the scan, which uses one index for both pixel arrays.
    if (wanted.width != actual.width || wanted.height != actual.height)
        return fail("size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + " instead of " +
                    std::to_string(wanted.width) + "x" + std::to_string(wanted.height));
    int worst = 0;
    size_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        int largest = 0;
        // The shifts pick blue, green, red and alpha in turn.
        for (int shift : {0, 8, 16, 24}) {
            if (shift == 24 && !withAlpha)
                continue;
            largest = std::max(largest, channelDifference(actual.pixels[i], wanted.pixels[i], shift));
        }
        // A pixel counts once, by its worst channel: at tolerance 2, differences of 1, 2 and 0
        // pass, while a single 3 fails.
        if (largest > tolerance) {
            if (differing++ == 0)
                first = i;
        }
        worst = std::max(worst, largest);
    }
    // The index of the first bad pixel is turned back into x,y: 325 in a picture 320 wide is
    // reported as 5,1.
    if (differing > 0)
        return fail(std::to_string(differing) + " pixels differ by more than " + std::to_string(tolerance) +
                    " (worst " + std::to_string(worst) + ", first at " + std::to_string(first % size_t(actual.width)) +
                    "," + std::to_string(first / size_t(actual.width)) + ")");
    // Clears what an earlier failed run left; the error code keeps an absent file from throwing.
    std::error_code ignored;
    std::filesystem::remove(actualPath, ignored);
    return ::testing::AssertionSuccess();
}

std::filesystem::path testDataPath(const std::filesystem::path& relative)
{
    return sourceDir() / "tests" / relative;
}

} // namespace kv::test
