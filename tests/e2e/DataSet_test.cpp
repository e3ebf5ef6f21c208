// The built data set as the game meets it: the real application started from the
// build's data folder, every section of the resource index loaded through the
// resource manager, every resource checked for an error code, every font held
// against every text of the data manager's files, every blueprint built through
// the factory, and the splash pictures loaded.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "framework/app/Application.h"
#include "framework/core/ObjectFactory.h"
#include "framework/gui/AbstractPainter.h"
#include "framework/app/ApplicationServices.h"
#include "framework/platform/iTask.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/core/UTF8String.h"
#include "framework/files/DataManager.h"
#include "framework/files/PropertyStore.h"
#include "framework/render/FontBitmap.h"
#include "framework/render/Image.h"
#include "framework/resources/ResourceFont.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceSound.h"
#include "framework/resources/ResourceStream.h"
#include "framework/sound/Sound.h"
#include "framework/sound/SoundManager.h"
#include "framework/sound/SoundStream.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

fs::path buildRoot() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

std::string codeText(int code)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", code);
    return text;
}

// Every text value below an entry, vectors and nodes included.
void collectTexts(const AbstractProperty* entry, std::vector<std::string>& out)
{
    if (!entry)
        return;
    switch (entry->kind()) {
    case PropertyKind::Value:
        out.push_back(static_cast<const PropertyValue*>(entry)->text());
        break;
    case PropertyKind::Vector:
        for (const auto& item : static_cast<const PropertyVector*>(entry)->items())
            collectTexts(item.get(), out);
        break;
    case PropertyKind::Node:
        for (const auto& child : static_cast<const PropertyNode*>(entry)->children())
            collectTexts(child.get(), out);
        break;
    default:
        break;
    }
}

// The characters every font must show whatever the texts: Latin-1 and the
// typographic marks that texts are written with.
std::set<int> requiredCharacters()
{
    std::set<int> codes;
    for (int c = 0x20; c <= 0x7E; ++c)
        codes.insert(c);
    for (int c = 0xA0; c <= 0xFF; ++c)
        if (c != 0xAD)
            codes.insert(c);
    for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2122})
        codes.insert(c);
    return codes;
}

struct Report {
    std::vector<std::string> problems;
    int images = 0;
    int sounds = 0;
    int streams = 0;
    int fonts = 0;
    int splashPictures = 0;
    int blueprints = 0;
    std::set<int> textCharacters;
    bool ran = false;
};

void checkStream(const std::string& where, const std::string& file, Report& report)
{
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0) {
        report.problems.push_back(where + ": not Ogg Vorbis: " + file);
        return;
    }
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->rate != 44100)
        report.problems.push_back(where + ": not 44100 Hz");
    if (ov_pcm_total(&vf, -1) <= 0)
        report.problems.push_back(where + ": holds no sound");
    ov_clear(&vf);
}

void checkResource(const std::string& section, const std::string& name, ResourceObject* resource, Report& report)
{
    const std::string where = section + "/" + name;
    if (!resource->isLoaded() || resource->errorCode != ResourceObject::kErrorNone) {
        report.problems.push_back(where + ": " + resource->getStatusText());
        return;
    }
    if (auto* image = dynamic_cast<ResourceImage*>(resource)) {
        ++report.images;
        Image* first = image->getFirstImage();
        if (!first || first->frames.count == 0)
            report.problems.push_back(where + ": no frames");
        // Push buttons show four states.
        if (first && name.rfind("BUTTON_", 0) == 0 && first->frames.count != 4)
            report.problems.push_back(where + ": " + std::to_string(first->frames.count) + " frames, not 4");
    } else if (auto* sound = dynamic_cast<ResourceSound*>(resource)) {
        ++report.sounds;
        auto* payload = static_cast<Sound*>(sound->getData());
        if (!payload || payload->getLength() <= 0)
            report.problems.push_back(where + ": an empty sound");
    } else if (auto* stream = dynamic_cast<ResourceStream*>(resource)) {
        ++report.streams;
        auto* payload = static_cast<SoundStream*>(stream->getData());
        if (payload)
            checkStream(where, payload->fileName, report);
        else
            report.problems.push_back(where + ": no stream");
    } else if (auto* font = dynamic_cast<ResourceFont*>(resource)) {
        ++report.fonts;
        auto* bitmap = static_cast<FontBitmap*>(font->getData());
        if (!bitmap || bitmap->getLayerCount() == 0) {
            report.problems.push_back(where + ": a font without layers");
            return;
        }
        std::set<int> wanted = requiredCharacters();
        wanted.insert(report.textCharacters.begin(), report.textCharacters.end());
        std::string missing;
        for (int code : wanted)
            if (!bitmap->hasGlyph(code) && !(code == 0x20 || code == 0xA0))
                missing += " " + codeText(code);
        if (!missing.empty())
            report.problems.push_back(where + ": lacks" + missing);
    }
}

// Runs inside the game's first frame, with every service of the manifest up.
void inspectDataSet(Report& report)
{
    report.ran = true;
    // The characters of every text the data manager's files hold.
    if (DataManager* data = DataManager::instance) {
        for (const std::string& file : data->getFileNames()) {
            SmartPtr<PropertyStore> store = new PropertyStore(file);
            if (!store->loadAll()) {
                report.problems.push_back(file + ": does not load");
                continue;
            }
            std::vector<std::string> texts;
            collectTexts(store.get(), texts);
            for (const std::string& text : texts) {
                const UTF8String utf8(text);
                for (UTF8Iterator it(utf8); !it.atEnd(); ++it)
                    report.textCharacters.insert(int(it.codePoint()));
            }
        }
    } else {
        report.problems.push_back("no data manager");
    }

    ResourceManager* manager = ResourceManager::instance;
    if (!manager) {
        report.problems.push_back("no resource manager");
        return;
    }
    for (auto& [name, section] : manager->sections)
        manager->queueSection(name);
    manager->waitForSections();
    for (auto& [sectionName, section] : manager->sections)
        for (auto& [resourceName, resource] : section->resources)
            checkResource(sectionName, resourceName, resource.get(), report);

    // Every blueprint builds through the factory; a painter finds all its pictures.
    if (DataManager* data = DataManager::instance) {
        for (const auto& entry : data->getBlueprints()->children()) {
            const std::string where = "blueprint " + entry->name() + " (" + entry->typeName() + ")";
            SmartPtr<BaseObject> object = ObjectFactory::get().findCreator(entry->typeName())
                                              ? ObjectFactory::get().createObject(entry.get())
                                              : nullptr;
            if (!object) {
                report.problems.push_back(where + ": does not build");
                continue;
            }
            ++report.blueprints;
            if (auto* painter = dynamic_cast<AbstractPainter*>(object.get()))
                for (int part = 0; part < painter->imageNames.count; ++part)
                    if (!painter->imageNames[part].empty() && !painter->getFrame(part))
                        report.problems.push_back(where + ": no picture " + painter->imageNames[part]);
        }
    }

    // The splash pictures are loose files found by number.
    for (int n = 1;; ++n) {
        const std::string file = "splash/splash" + std::to_string(n) + ".png";
        if (!fs::exists(file))
            break;
        SmartPtr<ResourceImage> picture = new ResourceImage(file, std::string(), 1);
        picture->load();
        if (picture->errorCode != ResourceObject::kErrorNone || !picture->getFirstImage())
            report.problems.push_back(file + ": " + picture->getStatusText());
        ++report.splashPictures;
    }
}

Report g_report;

struct InspectOnFirstFrame : iTask {
    void update(int) override
    {
        if (!g_report.ran)
            inspectDataSet(g_report);
        Application::requestQuit();
    }
};

TEST(DataSet, EveryResourceLoadsEveryBlueprintBuildsAndEveryFontShowsEveryText)
{
    const fs::path bin = buildRoot() / "bin";
    ASSERT_TRUE(fs::exists(bin / ".." / "data" / "properties" / "resources.xml"));
    const fs::path previous = fs::current_path();
    const TaskFunction saved = ApplicationServices::taskFunction(TaskSlot::Render);
    static SmartPtr<InspectOnFirstFrame> inspector;
    inspector = new InspectOnFirstFrame();
    ApplicationServices::registerTask(TaskSlot::Render, [] { return static_cast<iTask*>(inspector.get()); });

    g_report = Report();
    Application::running = true;
    {
        SmartPtr<Application> app = new Application("properties/application.xml");
        app->dataFolderCandidates = {bin.string(), "../data", "../../data"};
        app->run();
    }
    ApplicationServices::registerTask(TaskSlot::Render, saved);
    inspector.reset();
    fs::current_path(previous);
    Application::running = true;

    ASSERT_TRUE(g_report.ran) << "the game never reached its first frame";
    std::string problems;
    for (const std::string& p : g_report.problems)
        problems += p + "\n";
    EXPECT_TRUE(g_report.problems.empty()) << problems;
    // The kinds the data set holds today; each must have been seen loading.
    EXPECT_GT(g_report.images, 0);
    EXPECT_GT(g_report.sounds, 0);
    EXPECT_GT(g_report.streams, 0);
    EXPECT_GT(g_report.fonts, 0);
    EXPECT_GT(g_report.splashPictures, 0);
    EXPECT_GT(g_report.blueprints, 0);
}

} // namespace
