/*
 * Hands work from one worker thread to the threads that ask for it, through a Run that both share.
 * The worker parses the index files, publishes them together with the list of pictures, then takes
 * the pictures one by one through their states. Askers wait on the run's condition, move a result
 * out under its lock and have the file's stamp checked once the lock is released. Reading and
 * decoding happen outside the lock.
 */
#include "framework/resources/ResourcePrefetch.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "framework/core/PropertyVector.h"
#include "framework/files/Files.h"
#include "framework/files/ReadAheadRun.h"
#include "framework/files/StoreReadAhead.h"

namespace QZ2::ResourcePrefetch {

namespace {

// The worker moves an entry from Pending to Decoding to Done; an asker sets Claimed, from Pending
// to keep the worker off it, or from Done when it collects the result.
struct Picture {
    enum class State { Pending, Decoding, Done, Claimed };
    std::string file; // the resource's file name, as its loader is given it
    State state = State::Pending;
    bool decoded = false;
    DecodedPicture picture;
    std::optional<FileStamp> stamp;
};

// One run of the worker.
struct Run : ReadAheadRun {
    std::vector<std::string> indexFiles;
    std::vector<std::string> sections;
    std::vector<StoreReadAhead> indexes; // filled once; guarded by lock
    bool indexesDone = false;            // guarded by lock
    std::vector<Picture> pictures;       // listed with indexesDone; guarded by lock
};

ReadAheadSlot<Run> g_slot;
std::mutex g_countLock; // guards g_counts
Counts g_counts;

// The file names of the PNG image resources of the sections, in index order.
std::vector<std::string> picturesOf(const std::vector<StoreReadAhead>& indexes, const std::vector<std::string>& sections)
{
    std::vector<std::string> files;
    for (const StoreReadAhead& index : indexes) {
        if (!index.store)
            continue;
        for (const auto& item : index.store->getVector("Sections")->items()) {
            const PropertyNode& section = *item->nodeOrEmpty();
            if (std::find(sections.begin(), sections.end(), section.getString("name")) == sections.end())
                continue;
            for (const auto& child : section.children()) {
                if (child->kind() != PropertyKind::Node || child->typeName() != "Image")
                    continue;
                const auto& node = static_cast<const PropertyNode&>(*child);
                // An archive entry is read where it is loaded; a sheet names its picture inside.
                if (node.hasProperty("archive"))
                    continue;
                // takePicture compares names as plain strings, so this must be the same path the
                // image's loader asks with.
                const std::string file = makeResourcePath(node.getString("file"));
                if (getExtension(file).find("png") == std::string::npos)
                    continue;
                // Two resources over one file give one entry: a, b, a becomes a, b.
                if (std::find(files.begin(), files.end(), file) == files.end())
                    files.push_back(file);
            }
        }
    }
    return files;
}

void work(Run& run)
{
    std::vector<StoreReadAhead> indexes;
    for (const std::string& file : run.indexFiles)
        indexes.push_back(StoreReadAhead::read(file, false));
    // The list must be made before the move below empties `indexes`.
    const std::vector<std::string> files = picturesOf(indexes, run.sections);
    {
        const std::lock_guard hold(run.lock);
        // Stores, picture list and flag change under one hold of the lock, so whoever sees
        // indexesDone sees the whole list. The list does not grow after that, which keeps
        // references to its entries valid while a waiter lets go of the lock.
        run.indexes = std::move(indexes);
        for (const std::string& file : files) {
            Picture& entry = run.pictures.emplace_back();
            entry.file = file;
        }
        run.indexesDone = true;
    }
    run.changed.notify_all();

    for (size_t i = 0;; ++i) {
        std::string file;
        {
            const std::lock_guard hold(run.lock);
            // Checked between pictures, so after a stop the worker finishes at most the one it is
            // decoding.
            if (run.stopping || i >= run.pictures.size())
                break;
            if (run.pictures[i].state != Picture::State::Pending)
                continue;
            run.pictures[i].state = Picture::State::Decoding;
            file = run.pictures[i].file;
        }
        const std::string path = toHostPath(file);
        // Stamped before the read: a file rewritten during it then differs from its stamp and is
        // refused in takePicture.
        const std::optional<FileStamp> stamp = FileStamp::of(file);
        DecodedPicture picture;
        std::vector<unsigned char> storage;
        const unsigned char* bytes = nullptr;
        size_t size = 0;
        const PictureSource source{nullptr, 0, path};
        const bool decoded = stamp && source.bytes(storage, bytes, size) && decodePng(bytes, size, picture);
        {
            const std::lock_guard hold(run.lock);
            Picture& entry = run.pictures[i];
            // A failed decode is Done as well, or an asker waiting for this entry would never get
            // past its wait.
            entry.state = Picture::State::Done;
            entry.decoded = decoded;
            entry.picture = std::move(picture);
            entry.stamp = stamp;
        }
        run.changed.notify_all();
    }
    run.finish();
}

void count(int Counts::*which)
{
    const std::lock_guard hold(g_countLock);
    ++(g_counts.*which);
}

} // namespace

void start(std::vector<std::string> indexFiles, std::vector<std::string> sections)
{
    auto run = std::make_shared<Run>();
    // Filled before the worker has the run, so it can read both lists without the lock.
    run->indexFiles = std::move(indexFiles);
    run->sections = std::move(sections);
    g_slot.start(std::move(run), &work);
}

void stop() { g_slot.stop(); }

SmartPtr<PropertyStore> takeIndex(const std::string& file)
{
    // The shared pointer keeps the run alive here even if the slot lets go of it meanwhile.
    const std::shared_ptr<Run> run = g_slot.current();
    if (!run)
        return nullptr;
    std::unique_lock hold(run->lock);
    run->changed.wait(hold, [&] { return run->indexesDone; });
    for (StoreReadAhead& index : run->indexes) {
        if (index.file != file || !index.store)
            continue;
        // Moving the store out makes a second request for this file get null. The local entry lets
        // take() run after the unlock.
        StoreReadAhead entry{index.file, std::move(index.store), index.stamp};
        hold.unlock();
        SmartPtr<PropertyStore> store = entry.take();
        if (store)
            count(&Counts::indexes);
        return store;
    }
    return nullptr;
}

bool takePicture(const std::string& file, DecodedPicture& out)
{
    const std::shared_ptr<Run> run = g_slot.current();
    if (!run)
        return false;
    std::unique_lock hold(run->lock);
    run->changed.wait(hold, [&] { return run->indexesDone || run->stopping; });
    for (Picture& entry : run->pictures) {
        if (entry.file != file)
            continue;
        if (entry.state == Picture::State::Pending || entry.state == Picture::State::Claimed) {
            entry.state = Picture::State::Claimed; // the asker decodes it itself
            return false;
        }
        run->changed.wait(hold, [&] { return entry.state == Picture::State::Done; });
        entry.state = Picture::State::Claimed;
        if (!entry.decoded)
            return false;
        DecodedPicture picture = std::move(entry.picture);
        const std::optional<FileStamp> stamp = entry.stamp;
        hold.unlock();
        // A picture read when its file had 1000 bytes is dropped if the file now has 1200: `out`
        // stays untouched, nothing is counted, and the asker loads the file itself.
        if (FileStamp::of(file) != stamp)
            return false;
        out = std::move(picture);
        count(&Counts::pictures);
        return true;
    }
    return false;
}

void waitForWorker() { g_slot.waitForWorker(); }

Counts taken()
{
    const std::lock_guard hold(g_countLock);
    return g_counts;
}

} // namespace QZ2::ResourcePrefetch
