// Cost of loading pictures as image resources (file read, decoding, texel
// conversion into textures, on demand through the resource manager) against
// decoding the same files with plain libpng calls. The ratio of the two times
// is the framework's overhead. Pictures: the PNG files of the folder named by
// KAVRIN_BENCH_PICTURES, else a generated set of the data set's kinds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <png.h>

#include "framework/render/RendererD3D.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "host/gpu/RecordingDevice.h"

namespace {

namespace fs = std::filesystem;

// The write callback of libpng, which hands over the encoded file in pieces; each is appended to
// the std::string given as the io pointer, so the pieces end up in file order.
void appendBytes(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// The bytes are already in the string, so there is nothing to flush. It must still be passed: with
// a null flush function libpng falls back on its own, which treats the io pointer as a FILE.
void noFlush(png_structp) {}

// A smooth picture of the given PNG colour type (RGB or RGBA).
void writePicture(const fs::path& path, int width, int height, int colorType)
{
    // Every type but RGBA counts as three channels, so a grey or palette type would get rows of
    // the wrong size.
    const int channels = colorType == PNG_COLOR_TYPE_RGBA ? 4 : 3;
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero
    // and the program stops.
    if (setjmp(png_jmpbuf(png)))
        std::abort();
    png_set_write_fn(png, &file, appendBytes, noFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(width) * size_t(channels));
    for (int y = 0; y < height; ++y) {
        // Each channel gets its own slope, wrapped at 256. At x 100, y 50 the bytes are 250, 300 &
        // 255 = 44, 350 & 255 = 94 and, with alpha, 400 & 255 = 144; alpha ignores y because its
        // factor 3 - c is 0.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                row[size_t(x * channels + c)] = png_byte((x * (c + 1) + y * (3 - c)) & 255);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The disk is touched once, after png_write_end has added the closing chunk to the string.
    std::ofstream(path, std::ios::binary) << file;
}

// The pictures, relative to the working folder, which becomes their folder
// (resources name their files relative to it, as the game's data folder).
std::vector<std::string> pictures()
{
    std::vector<std::string> files;
    if (const char* folder = std::getenv("KAVRIN_BENCH_PICTURES")) {
        // This moves the whole process, so the search from "." and the later opens of the relative
        // names resolve against the same folder. A folder that does not exist throws here.
        fs::current_path(folder);
        for (const auto& entry : fs::recursive_directory_iterator("."))
            if (entry.path().extension() == ".png")
                files.push_back(fs::relative(entry.path()).string());
        // A folder without a ".png" file (the match is case-sensitive) falls through to the
        // generated set.
        if (!files.empty())
            return files;
    }
    const fs::path folder = fs::temp_directory_path() / "kavrin-bench-pictures";
    fs::create_directories(folder);
    fs::current_path(folder);
    const struct {
        const char* name;
        int width, height, type;
    } set[] = {{"background.png", 800, 600, PNG_COLOR_TYPE_RGB},
               {"sprites.png", 512, 512, PNG_COLOR_TYPE_RGBA},
               {"button.png", 256, 64, PNG_COLOR_TYPE_RGBA},
               {"strip.png", 1024, 128, PNG_COLOR_TYPE_RGBA}};
    // Files left by an earlier call or run are reused, so a change to the sizes or the pattern
    // shows only after the old files are deleted.
    for (const auto& p : set) {
        if (!fs::exists(p.name))
            writePicture(p.name, p.width, p.height, p.type);
        files.push_back(p.name);
    }
    return files;
}

void PlainLibpng(benchmark::State& state)
{
    // Listing and generating happen before the loop and stay out of the measured time.
    const std::vector<std::string> files = pictures();
    for (auto _ : state) {
        for (const std::string& file : files) {
            FILE* in = std::fopen(file.c_str(), "rb");
            png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            png_infop info = png_create_info_struct(png);
            png_init_io(png, in);
            // Reads the header, all rows and the end of the file in one call. The transform moves
            // alpha to the front of each RGBA texel and leaves RGB files as they are.
            png_read_png(png, info, PNG_TRANSFORM_SWAP_ALPHA, nullptr);
            benchmark::DoNotOptimize(png_get_rows(png, info));
            // The rows belong to the info struct and are freed with it.
            png_destroy_read_struct(&png, &info, nullptr);
            std::fclose(in);
        }
    }
    state.counters["pictures"] = double(files.size());
}

void ThroughResourceManager(benchmark::State& state)
{
    const std::vector<std::string> files = pictures();
    std::shared_ptr<kv::gpu::RecordingDevice> device;
    // Installed before the renderer initialises, so that the renderer comes up on the recording
    // device.
    kv::gpu::installRecordingLibrary({}, &device);
    QZ2::SmartPtr<QZ2::RendererD3D> renderer = new QZ2::RendererD3D();
    QZ2::Renderer::instance = renderer.get();
    renderer->initialize(800, 600);
    QZ2::ResourceManager* manager = QZ2::ResourceManagerWin32::createInstance();
    auto* section = new QZ2::ResourceSection("bench", false);
    // The index as text is the resource's key, and the timed loop builds the same text to ask for
    // it.
    for (size_t i = 0; i < files.size(); ++i)
        section->addResource(std::to_string(i), new QZ2::ResourceImage(files[i], "", 1));
    manager->registerSection(section);
    manager->setIndexLoaded();
    for (auto _ : state) {
        for (size_t i = 0; i < files.size(); ++i) {
            if (!manager->getResource(std::to_string(i), "bench"))
                state.SkipWithError("a picture did not load");
        }
        // Unloading makes the next iteration read and decode every picture again; without it only
        // the first would measure loading. The clock is stopped meanwhile.
        state.PauseTiming();
        manager->unloadSection("bench");
        state.ResumeTiming();
    }
    state.counters["pictures"] = double(files.size());
    // Teardown runs against the set-up order: the manager with its images goes before the
    // renderer, and the library loader is reset last.
    QZ2::ResourceManagerWin32::destroyInstance();
    renderer->releaseResources();
    QZ2::Renderer::instance = nullptr;
    renderer = nullptr;
    kv::gpu::setLibraryLoader({});
}

BENCHMARK(PlainLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(ThroughResourceManager)->Unit(benchmark::kMillisecond);

} // namespace
