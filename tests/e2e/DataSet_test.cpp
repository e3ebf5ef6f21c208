// The built data set as the game meets it: the real application started from the
// build's data folder, every section of the resource index loaded through the
// resource manager, every resource checked for an error code, every font held
// against every text of the data manager's files, every blueprint built through
// the factory, every scene's and dialog's classes, pictures and texts known,
// every day's level playable, and the splash pictures loaded.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "framework/app/Application.h"
#include "framework/core/ObjectFactory.h"
#include "framework/gui/AbstractPainter.h"
#include "framework/gui/Label.h"
#include "framework/gui/StyleParser.h"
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
#include "framework/scene/Sprite.h"
#include "framework/resources/ResourceFont.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/ResourceSection.h"
#include "framework/resources/ResourceSound.h"
#include "framework/resources/ResourceStream.h"
#include "framework/sound/Sound.h"
#include "framework/sound/SoundManager.h"
#include "framework/sound/SoundStream.h"
#include "framework/core/BasicProperties.h"
#include "game/common/KavrinGlobals.h"
#include "game/common/WorldTables.h"
#include "game/level/SceneGame.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/SiteAssets.h"
#include "tests/e2e/FirstFrameRun.h"
#include "tests/support/PictureCompare.h"
#include "tools/common/Contrast.h"
#include "tools/common/SiteMeasure.h"
#include "tools/common/StrictNames.h"

namespace {

using namespace QZ2;
namespace fs = std::filesystem;

using kv::test::buildRoot;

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
    int sceneNodes = 0;
    int levels = 0;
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

// The factory names of the game's classes that data may name, and of the text
// field the name dialog uses. A name whose class is registered must build; one
// whose class is still to come is known.
const std::set<std::string>& gameFactoryNames()
{
    static const std::set<std::string> names = {
        "ClickObject", "KavrinCharacter", "KavrinBoss", "Hannah", "Lucy", "KavrinHole", "KavrinReqBalloon",
        "KavrinMeter", "KavrinWorker", "KavrinDigger", "KavrinPicker", "Gneaugood", "KavrinClock", "KavrinItem",
        "KavrinGenerator", "SceneGame", "KavrinUpgrade", "KavrinPlayer", "KavrinScore", "SceneKavrin", "DialogKavrin",
        "SceneSplash", "SceneLoad", "SceneSelection", "DialogYesNo", "DialogMenu", "DialogPause", "DialogSettings",
        "DialogCredits", "DialogNameInput", "DialogPlayerSelect", "SceneMap", "SceneStory", "StoryPage", "StoryText",
        "SceneAncientMap", "SceneTrophy", "KavrinTrophy", "DialogStageStart", "DialogStageEnd", "DialogMiniGame",
        "DialogUpgrade", "DialogHelp", "DialogHighScore", "LabelInput"};
    return names;
}

bool resourceExists(const std::string& section, const std::string& name)
{
    ResourceManager* manager = ResourceManager::instance;
    const SmartPtr<ResourceSection>* found = manager ? manager->sections.find(section) : nullptr;
    return found && *found && (*found)->findResource(name);
}

// Every object node below a scene or dialog blueprint: its class must be known,
// the pictures and fonts it names must be in the resource index, and the texts
// it names must be in the data manager's tables.
void checkBlueprintNode(const std::string& where, const AbstractProperty* entry, Report& report)
{
    if (!entry)
        return;
    if (entry->kind() == PropertyKind::Vector) {
        for (const auto& item : static_cast<const PropertyVector*>(entry)->items())
            checkBlueprintNode(where, item.get(), report);
        return;
    }
    if (entry->kind() != PropertyKind::Node)
        return;
    const auto* node = static_cast<const PropertyNode*>(entry);
    const std::string self = where + "/" + (node->hasProperty("name") ? node->getString("name") : node->name());
    ++report.sceneNodes;
    const std::string& type = node->typeName();
    if (!ObjectFactory::get().findCreator(type) && !gameFactoryNames().count(type))
        report.problems.push_back(self + ": unknown class " + type);
    const std::string section = node->getString("section");
    for (const char* key : {"image", "font", "scenebackground", "background", "cursorimage"})
        if (node->hasProperty(key) && !resourceExists(section, node->getString(key)))
            report.problems.push_back(self + ": no resource " + section + "/" + node->getString(key));
    for (const char* key : {"textid", "tooltip"})
        if (node->hasProperty(key) && !BasicProperties::instance->hasString(node->getString(key)))
            report.problems.push_back(self + ": no text " + node->getString(key));
    // A button the player presses answers with a click (a slider's thumb is dragged, not pressed).
    if (type == "Button" && node->getString("image") != "SLIDER_THUMB") {
        const std::string sounds = node->getString("soundsection");
        if (!node->hasProperty("clicksound"))
            report.problems.push_back(self + ": a button without a click sound");
        for (const char* key : {"clicksound", "oversound"})
            if (node->hasProperty(key) && !resourceExists(sounds, node->getString(key)))
                report.problems.push_back(self + ": no sound " + sounds + "/" + node->getString(key));
    }
    for (const auto& child : node->children())
        checkBlueprintNode(self, child.get(), report);
}

// The components every level's camp set-up takes by name.
const char* const campComponents[] = {"Menu_Button", "CLOCK", "TABLE_LUCY", "ITEM_BIN_COOKIE", "BG_BACK", "BG_FRONT",
                                      "COOKIE", "TABLE_HANNAH", "TABLE_COOKIE", "FUNDS_GOAL_TEXT", "FUNDS_EARNED_TEXT",
                                      "DAY_TEXT", "TOOLMAKER", "ITEM_HOURGLASS", "BG_ARTIFACT_CRATE", "LID_01", "LID_02"};

void collectNames(const AbstractProperty* entry, std::map<std::string, const PropertyNode*>& out)
{
    if (!entry)
        return;
    if (entry->kind() == PropertyKind::Vector)
        for (const auto& item : static_cast<const PropertyVector*>(entry)->items())
            collectNames(item.get(), out);
    if (entry->kind() != PropertyKind::Node)
        return;
    const auto* node = static_cast<const PropertyNode*>(entry);
    if (node->hasProperty("name"))
        out.emplace(node->getString("name"), node);
    for (const auto& child : node->children())
        collectNames(child.get(), out);
}

// Each day of each country: its blueprint builds the level scene, whose level
// variables make a day that can be played and won, and its camp has every
// component the set-up takes by name with at least one open hole.
// The rows of a picture's opaque pixels, top and bottom, and its columns, left and right;
// false when it has none.
struct Opaque {
    int left = 0, top = 0, right = 0, bottom = 0;
};
bool opaqueBox(const kv::test::Picture& picture, Opaque& box)
{
    box = {picture.width, picture.height, -1, -1};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if ((picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)] >> 24) > 16) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
            }
    return box.right >= 0;
}

// The card game: every face is the size of the blank front it is laid over, its
// picture in the middle; each country's grid, as the dialog centres it, keeps clear
// of the dialog's header (a turning card stands higher than its slot) and of its
// misses line.
void checkCardGame(Report& report)
{
    constexpr int kClearance = 8;
    // A turning card's frames are drawn this much above and left of its slot.
    constexpr int kTurnRise = 26;
    kv::test::Picture blank;
    kv::test::Picture turning;
    Opaque turn;
    if (!kv::test::readPng("cards/minigame_generic_face_blank.png", blank) ||
        !kv::test::readPng("cards/minigame_card_back_ani_greece.png", turning) || !opaqueBox(turning, turn)) {
        report.problems.push_back("cards: no blank front or turning back to measure");
        return;
    }
    int faces = 0;
    for (const auto& entry : fs::directory_iterator("cards")) {
        const std::string file = entry.path().filename().string();
        if (file.find("_face_") == std::string::npos || file.find("blank") != std::string::npos)
            continue;
        ++faces;
        kv::test::Picture face;
        Opaque box;
        if (!kv::test::readPng(entry.path(), face) || !opaqueBox(face, box)) {
            report.problems.push_back("cards/" + file + ": no picture");
            continue;
        }
        if (face.width != blank.width || face.height != blank.height)
            report.problems.push_back("cards/" + file + ": " + std::to_string(face.width) + " x " +
                                      std::to_string(face.height) + " on a front of " + std::to_string(blank.width) +
                                      " x " + std::to_string(blank.height));
        else if (std::abs(box.left - (face.width - box.right)) > 2 || std::abs(box.top - (face.height - box.bottom)) > 2)
            report.problems.push_back("cards/" + file + ": its picture (" + std::to_string(box.left) + "," +
                                      std::to_string(box.top) + ")-(" + std::to_string(box.right) + "," +
                                      std::to_string(box.bottom) + ") is off the front's middle");
    }
    if (faces < 2 * 10)
        report.problems.push_back("cards: only " + std::to_string(faces) + " faces");

    BasicProperties& k = *BasicProperties::instance;
    const int cardW = k.getInt("MINIGAME_CARD_WIDTH");
    const int cardH = k.getInt("MINIGAME_CARD_HEIGHT");
    const int gapX = k.getInt("MINIGAME_CARD_DELTA_X");
    const int gapY = k.getInt("MINIGAME_CARD_DELTA_Y");
    for (int world = 1; world <= 7; ++world) {
        const std::string name = "DIALOG_MINIGAME_" + std::to_string(world);
        PropertyNode* dialog = DataManager::instance->getDialogs()->getNode(name);
        std::string upper;
        getWorldName(world, upper);
        const int columns = k.getInt("MINIGAME_" + upper + "_NUM_CARDS_X");
        const int rows = k.getInt("MINIGAME_" + upper + "_NUM_CARDS_Y");
        if (!dialog || columns <= 0 || rows <= 0) {
            report.problems.push_back(name + ": no dialog or grid");
            continue;
        }
        const int width = dialog->getValue("minwidth") ? dialog->getValue("minwidth")->getInt() : 0;
        const int height = dialog->getValue("minheight") ? dialog->getValue("minheight")->getInt() : 0;
        const int gridW = columns * cardW + (columns - 1) * gapX;
        const int gridH = rows * cardH + (rows - 1) * gapY;
        const int left = (width - gridW) / 2;
        const int top = (height - gridH) / 2 + 10;
        const int highest = top - kTurnRise + turn.top;
        int headerBottom = -1;
        int missesTop = -1;
        if (PropertyVector* components = dialog->getVector("components"))
            for (const auto& item : components->items()) {
                const PropertyNode* label = item->nodeOrEmpty();
                const auto number = [label](const char* key) {
                    return label->getValue(key) ? label->getValue(key)->getInt() : 0;
                };
                if (label->getString("name") == "HEADER")
                    headerBottom = number("y") + number("height");
                else if (label->getString("name") == "MISSES")
                    missesTop = number("y");
            }
        const std::string grid = name + ": the grid (" + std::to_string(left) + "," + std::to_string(highest) + ")-(" +
                                 std::to_string(left + gridW) + "," + std::to_string(top + gridH) + ")";
        if (headerBottom < 0 || missesTop < 0)
            report.problems.push_back(name + ": no header or misses line");
        else if (highest < headerBottom + kClearance)
            report.problems.push_back(grid + " reaches the header, which ends at y " + std::to_string(headerBottom));
        else if (top + gridH + kClearance > missesTop)
            report.problems.push_back(grid + " reaches the misses line at y " + std::to_string(missesTop));
        if (left < kClearance || left + gridW + kClearance > width || height > 600)
            report.problems.push_back(grid + " does not fit the dialog " + std::to_string(width) + " x " +
                                      std::to_string(height) + " or the dialog the screen");
    }
}

// A font's look: the colours of its layers, front to back.
std::vector<int> layerColours(Font* font)
{
    std::vector<int> colours;
    if (auto* bitmap = dynamic_cast<FontBitmap*>(font))
        for (int n = 0; n < bitmap->layers.count; ++n)
            colours.push_back(bitmap->layers[n]->colour);
    return colours;
}

// Passing a mark is a reward: the goal line takes a face of another colour, and
// the funds label, on the expert pass, one of another colour at least as large.
void checkMarkFaces(Report& report)
{
    PropertyNode* blueprint = DataManager::instance->getScenes()->getNode("LEVEL1_1");
    SmartPtr<BaseObject> made = blueprint ? ObjectFactory::get().createObject(blueprint) : nullptr;
    auto* level = dynamic_cast<SceneGame*>(made.get());
    // Only the components: the camp's own set-up is not needed to pass a mark.
    if (level)
        level->Scene::buildComponents();
    auto* goalLine = level ? dynamic_cast<Label*>(level->findComponent("FUNDS_GOAL_TEXT")) : nullptr;
    auto* fundsLine = level ? dynamic_cast<Label*>(level->findComponent("FUNDS_EARNED_TEXT")) : nullptr;
    if (!goalLine || !fundsLine || !goalLine->getFont() || !fundsLine->getFont()) {
        report.problems.push_back("LEVEL1_1: no funds labels with fonts");
        return;
    }
    const std::vector<int> goalColours = layerColours(goalLine->getFont());
    const std::vector<int> fundsColours = layerColours(fundsLine->getFont());
    const float fundsHeight = fundsLine->getFont()->getLineHeight();
    level->goal = 100;
    level->expertMark = 200;
    level->funds = level->goal;
    level->onScoreThresholdPassed();
    if (layerColours(goalLine->getFont()) == goalColours)
        report.problems.push_back("the goal line looks the same once the goal is passed");
    level->funds = level->expertMark;
    level->onScoreThresholdPassed();
    Font* expert = fundsLine->getFont();
    if (layerColours(expert) == fundsColours)
        report.problems.push_back("the funds label looks the same once the expert mark is passed");
    if (expert->getLineHeight() < fundsHeight)
        report.problems.push_back("the funds label shrinks from " + std::to_string(int(fundsHeight)) + " to " +
                                  std::to_string(int(expert->getLineHeight())) + " px on the expert pass");
}

void checkLevels(Report& report)
{
    for (int world = 1; world <= 7; ++world) {
        int holesBefore = 0;
        for (int day = 1; day <= daysInWorld(world); ++day) {
            const std::string name = "LEVEL" + std::to_string(world) + "_" + std::to_string(day);
            PropertyNode* blueprint = DataManager::instance->getScenes()->getNode(name);
            if (!blueprint || blueprint->typeName() != "SceneGame") {
                report.problems.push_back(name + ": no level blueprint");
                continue;
            }
            SmartPtr<BaseObject> made = ObjectFactory::get().createObject(blueprint);
            auto* level = dynamic_cast<SceneGame*>(made.get());
            if (!level) {
                report.problems.push_back(name + ": does not build a level scene");
                continue;
            }
            ++report.levels;
            if (level->world != world || level->day != day)
                report.problems.push_back(name + ": reads as another day");
            if (level->goal <= 0 || level->expertMark <= level->goal || level->totalSeconds <= 0)
                report.problems.push_back(name + ": no goal, expert mark above it and time");
            if (level->numDiggersMale + level->numDiggersFemale < 2)
                report.problems.push_back(name + ": fewer than two diggers");
            if (world == 1 && day < 3 && level->numDiggersMale + level->numDiggersFemale != 2)
                report.problems.push_back(name + ": the first days have exactly two diggers");
            if (level->hasGneaugood != (world >= 3))
                report.problems.push_back(name + ": the thief comes from the third country on");
            std::map<std::string, const PropertyNode*> components;
            collectNames(blueprint->getProperty("scenecomponents"), components);
            for (const char* wanted : campComponents)
                if (!components.count(wanted))
                    report.problems.push_back(name + ": no component " + wanted);
            int open = 0;
            for (int n = 1; n <= 8; ++n) {
                const auto hole = components.find("HOLE" + std::to_string(n));
                if (hole == components.end())
                    report.problems.push_back(name + ": no HOLE" + std::to_string(n));
                else if (hole->second->getString("startstate") != "inactive")
                    ++open;
            }
            int withArtifacts = 0;
            for (int count : level->numHolesWithArtifacts)
                withArtifacts += count;
            if (open == 0 || withArtifacts != open)
                report.problems.push_back(name + ": open holes and holes with artifacts differ");
            if (open < holesBefore)
                report.problems.push_back(name + ": fewer holes than the day before");
            holesBefore = open;
        }
    }
}

// Every resource section a blueprint draws from.
void collectSections(const AbstractProperty* entry, std::set<std::string>& out)
{
    if (!entry)
        return;
    if (entry->kind() == PropertyKind::Vector)
        for (const auto& item : static_cast<const PropertyVector*>(entry)->items())
            collectSections(item.get(), out);
    if (entry->kind() != PropertyKind::Node)
        return;
    const auto* node = static_cast<const PropertyNode*>(entry);
    if (node->hasProperty("section"))
        out.insert(node->getString("section"));
    for (const auto& child : node->children())
        collectSections(child.get(), out);
}

std::set<std::string> manifestSections(const PropertyNode& command, const char* list)
{
    std::set<std::string> sections;
    for (const auto& item : command.getVector(list)->items())
        sections.insert(item->nodeOrEmpty()->getString("section"));
    return sections;
}

// Start-up: the first frame waits only for what the splash and the loading screen
// draw; what the menu draws, and the section the splash waits for, load behind
// the loading screen; what only a day draws loads behind the menu.
void checkStartUpSections(Report& report)
{
    SmartPtr<PropertyStore> manifest = new PropertyStore("properties/application.xml");
    if (!manifest->loadAll()) {
        report.problems.push_back("the manifest does not load");
        return;
    }
    const PropertyNode* command = nullptr;
    for (const auto& item : manifest->getVector("commands")->items())
        if (item->nodeOrEmpty()->getString("name") == "resourcemanager")
            command = item->nodeOrEmpty();
    PropertyNode* scenes = DataManager::instance->getScenes();
    if (!command || !scenes) {
        report.problems.push_back("no resource manager command or no scenes");
        return;
    }
    const std::set<std::string> preloaded = manifestSections(*command, "preloadsections");
    const std::set<std::string> queued = manifestSections(*command, "loadsections");
    std::set<std::string> firstScreens;
    for (const char* scene : {"SCENE_SPLASH", "SCENE_LOAD", "TRANSITION_SPLASH"})
        collectSections(scenes->getProperty(scene), firstScreens);
    if (preloaded != firstScreens)
        report.problems.push_back("the sections loaded before the first frame are not those the splash and "
                                  "loading screens draw from");
    // The splash hands over once "preloading" is in; a transition that waited for the
    // loader would hold the screen black until the rest had loaded too.
    const PropertyNode* handOver = scenes->getProperty("TRANSITION_SPLASH")
                                       ? scenes->getProperty("TRANSITION_SPLASH")->nodeOrEmpty()
                                       : nullptr;
    if (!handOver || handOver->getString("wait") != "false")
        report.problems.push_back("the transition to the loading screen waits for the loader");
    std::set<std::string> menu = {"preloading", "default"};
    collectSections(scenes->getProperty("SCENE_SELECTION"), menu);
    for (const std::string& section : menu)
        if (!queued.count(section))
            report.problems.push_back("section " + section + " is not loaded behind the loading screen");
    // What loads behind the menu is nothing the menu or the map draws, nor waited for before.
    const std::set<std::string> later = manifestSections(*command, "latersections");
    std::set<std::string> menuAndMap = menu;
    collectSections(scenes->getProperty("SCENE_MAP"), menuAndMap);
    for (const std::string& section : later)
        if (menuAndMap.count(section) || queued.count(section) || preloaded.count(section))
            report.problems.push_back("section " + section + " loads behind the menu but is drawn or waited for before");
    for (const std::set<std::string>* list : {&preloaded, &queued, &later})
        for (const std::string& section : *list)
            if (!ResourceManager::instance->sections.find(section))
                report.problems.push_back("the manifest names an unknown section " + section);
}

// A tutorial popup is its board picture with a 300 x 100 word-wrapped label centred
// on it: every line the label makes of the text must stay inside the board with a
// margin, and the lines must fit the label's height.
void checkTutorialText(const std::string& base, const std::string& text, Report& report)
{
    constexpr float kLabelWidth = 300.0f;
    constexpr float kLabelHeight = 100.0f;
    constexpr float kBoardMargin = 8.0f;
    // The board picture holds its paper with this much clear room on each side for the arrows.
    constexpr float kArrowRoom = 64.0f;
    Font* font = findFontResource("FONT_TUTORIAL", kKavrinSection);
    Image* board = siteImage("TUTORIAL_BACKGROUND");
    if (!font || !board) {
        report.problems.push_back(base + ": no tutorial font or board picture");
        return;
    }
    SmartPtr<Label> label = new Label(font, 0.0f, 0.0f, kLabelWidth, kLabelHeight, Label::WordWrap);
    label->setAlignH(Label::AlignCenter);
    label->setText(text);
    label->layoutLines();
    label->measureLines();
    // Sized the way the popup sizes itself to its picture.
    SmartPtr<Sprite> popup = new Sprite(0.0f, 0.0f, board);
    const float widest = popup->getWidth() - 2.0f * (kArrowRoom + kBoardMargin);
    for (const FontLine& line : label->textBlock.lines)
        if (line.width > widest)
            report.problems.push_back(base + ": line \"" + line.text.text + "\" is " +
                                      std::to_string(int(std::ceil(line.width))) + " px, the board holds " +
                                      std::to_string(int(widest)));
    if (label->textHeight > kLabelHeight)
        report.problems.push_back(base + ": " + std::to_string(label->textBlock.lines.count) + " lines are " +
                                  std::to_string(int(std::ceil(label->textHeight))) + " px high, the label holds " +
                                  std::to_string(int(kLabelHeight)));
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
    checkStartUpSections(report);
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

    // Every scene and dialog names known classes, resources and texts.
    if (DataManager* data = DataManager::instance) {
        for (const auto& entry : data->getScenes()->children())
            checkBlueprintNode("scene " + entry->name(), entry.get(), report);
        for (const auto& entry : data->getDialogs()->children())
            checkBlueprintNode("dialog " + entry->name(), entry.get(), report);
        checkLevels(report);
        checkCardGame(report);
        checkMarkFaces(report);
        // The loading screen's partner logos and lines, built like components.
        SmartPtr<PropertyStore> partners = new PropertyStore("properties/partners.xml");
        if (partners->loadAll())
            checkBlueprintNode("partners", partners->getVector("partners"), report);
        else
            report.problems.push_back("properties/partners.xml does not load");
        // The tutorial's steps: a text, a place and an arrow that is "X" or a picture.
        BasicProperties& constants = *BasicProperties::instance;
        for (int step = 0; step < 22; ++step) {
            const std::string base = step < 16 ? "TUTORIAL_INTRO_" + std::to_string(step + 1)
                                               : "TUTORIAL_CONTEXT_" + std::to_string(step - 15);
            const std::string arrow = constants.getString(base + "_ARROW");
            if (!constants.hasString("TEXT_" + base) || arrow.empty() ||
                (arrow != "X" && !resourceExists("kavrin", "TUTORIAL_ARROW_" + arrow)))
                report.problems.push_back(base + ": no text or arrow");
            checkTutorialText(base, constants.getString("TEXT_" + base), report);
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
    ASSERT_TRUE(fs::exists(buildRoot() / "data" / "properties" / "resources.xml"));
    g_report = Report();
    kvtools::StrictNames strict;
    kv::test::runGameWithFirstFrameTask<InspectOnFirstFrame>();

    EXPECT_EQ(strict.missing(), "") << "names the game asked of the data set";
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
    EXPECT_GT(g_report.sceneNodes, 0);
    EXPECT_EQ(g_report.levels, 60);
}

// The share of two pictures' ink lines (opaque pixels of the shared outline colour) that
// only one of them has; -1 when they differ in size or either cannot be read. One drawing
// tinted two ways keeps every line; two drawings of round things share little more than
// their rims.
double inkDifference(const fs::path& a, const fs::path& b)
{
    kv::test::Picture first;
    kv::test::Picture second;
    if (!kv::test::readPng(a, first) || !kv::test::readPng(b, second) || first.width != second.width ||
        first.height != second.height)
        return -1.0;
    return kvtools::site::maskDifference(kvtools::site::inkMask(first), kvtools::site::inkMask(second));
}

// Each country finds things of its own: a find and its card face are drawn apart from
// the same picture number of every other country (not one drawing in other colours).
TEST(DataSetPictures, EachCountryDrawsItsOwnFindsAndCardFaces)
{
    const fs::path data = buildRoot() / "data";
    const char* const countries[] = {"greece", "egypt", "siam", "tahiti", "usa", "peru", "atlantis"};
    struct Kind {
        const char* folder;
        const char* pattern; // country, then picture number
    };
    const Kind kinds[] = {{"site", "%s_artifact%d.png"}, {"cards", "minigame_%s_face_%d.png"}};
    constexpr double kLeast = 0.2;
    for (const Kind& kind : kinds)
        for (int n = 1; n <= 10; ++n)
            for (size_t a = 0; a < std::size(countries); ++a)
                for (size_t b = a + 1; b < std::size(countries); ++b) {
                    char first[64];
                    char second[64];
                    std::snprintf(first, sizeof first, kind.pattern, countries[a], n);
                    std::snprintf(second, sizeof second, kind.pattern, countries[b], n);
                    const double differ = inkDifference(data / kind.folder / first, data / kind.folder / second);
                    EXPECT_GE(differ, kLeast) << kind.folder << "/" << first << " and " << second
                                              << " share their lines (-1: unreadable or of other sizes)";
                }
}

// The mean colour of a picture's opaque pixels, in L*a*b*; false when it has none.
bool meanColour(const fs::path& file, kvtools::Lab& out)
{
    kv::test::Picture picture;
    if (!kv::test::readPng(file, picture))
        return false;
    double r = 0, g = 0, b = 0;
    int count = 0;
    for (uint32_t pixel : picture.pixels)
        if ((pixel >> 24) > 128) {
            r += (pixel >> 16) & 0xFF;
            g += (pixel >> 8) & 0xFF;
            b += pixel & 0xFF;
            ++count;
        }
    if (count == 0)
        return false;
    out = kvtools::toLab(r / count, g / count, b / count);
    return true;
}

// The share of two pictures' patterns (opaque pixels far from the picture's own ground,
// its most common colour) that only one of them has; -1 when they differ in size or
// either cannot be read. One drawing in two colour schemes keeps its whole pattern.
double patternDifference(const fs::path& a, const fs::path& b)
{
    kv::test::Picture first;
    kv::test::Picture second;
    if (!kv::test::readPng(a, first) || !kv::test::readPng(b, second) || first.width != second.width ||
        first.height != second.height)
        return -1.0;
    const auto pattern = [](const kv::test::Picture& picture) {
        std::map<uint32_t, int> counts;
        for (uint32_t pixel : picture.pixels)
            if ((pixel >> 24) > 128)
                ++counts[pixel | 0xFF000000u];
        uint32_t ground = 0;
        int most = 0;
        for (const auto& [colour, count] : counts)
            if (count > most) {
                most = count;
                ground = colour;
            }
        std::vector<bool> marks;
        for (uint32_t pixel : picture.pixels) {
            int apart = 0;
            for (int shift : {0, 8, 16})
                apart += std::abs(int((pixel >> shift) & 0xFF) - int((ground >> shift) & 0xFF));
            marks.push_back((pixel >> 24) > 128 && apart > 90);
        }
        return marks;
    };
    const std::vector<bool> one = pattern(first);
    const std::vector<bool> other = pattern(second);
    int either = 0;
    int only = 0;
    for (size_t i = 0; i < one.size(); ++i) {
        either += one[i] || other[i];
        only += one[i] != other[i];
    }
    return either > 0 ? double(only) / either : 0.0;
}

// A country's cards tell at a glance whose they are: every two countries' backs are
// drawings of their own (not one pattern tinted) in colours far apart.
TEST(DataSetPictures, EachCountrysCardBackIsItsOwnDesignAndColour)
{
    const fs::path cards = buildRoot() / "data" / "cards";
    const char* const countries[] = {"greece", "egypt", "siam", "tahiti", "usa", "peru", "atlantis"};
    constexpr double kLeastPattern = 0.3;
    constexpr double kLeastColour = 25.0; // tints of one hue lie within 20
    const auto back = [&cards](const char* country) { return cards / ("minigame_card_back_" + std::string(country) + ".png"); };
    for (size_t a = 0; a < std::size(countries); ++a)
        for (size_t b = a + 1; b < std::size(countries); ++b) {
            EXPECT_GE(patternDifference(back(countries[a]), back(countries[b])), kLeastPattern)
                << countries[a] << " and " << countries[b] << " card backs share their pattern";
            kvtools::Lab first;
            kvtools::Lab second;
            ASSERT_TRUE(meanColour(back(countries[a]), first)) << countries[a];
            ASSERT_TRUE(meanColour(back(countries[b]), second)) << countries[b];
            EXPECT_GE(kvtools::colourDistance(first, second), kLeastColour)
                << countries[a] << " and " << countries[b] << " card backs are nearly one colour";
        }
}

// The dig meter's rock and artifact symbols are read during play: in every frame (square
// cells side by side) the body inside its outline is 16 px across and high at least.
TEST(DataSetPictures, TheDigMetersSymbolsAreAtLeast16PxAcross)
{
    const fs::path camp = buildRoot() / "data" / "camp";
    constexpr int kOutlines = 2; // a pixel of ink on either side
    for (const char* file : {"meter_rock.png", "meter_artifact_bronze.png", "meter_artifact_silver.png",
                             "meter_artifact_gold.png"}) {
        kv::test::Picture sheet;
        ASSERT_TRUE(kv::test::readPng(camp / file, sheet)) << file;
        const int side = sheet.height;
        ASSERT_GT(side, 0) << file;
        for (int frame = 0; frame * side < sheet.width; ++frame) {
            kv::test::Picture cell;
            cell.width = side;
            cell.height = side;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    cell.pixels.push_back(sheet.pixels[size_t(y) * size_t(sheet.width) + size_t(frame * side + x)]);
            Opaque box;
            ASSERT_TRUE(opaqueBox(cell, box)) << file << " frame " << frame;
            EXPECT_GE(box.right - box.left, 16 + kOutlines) << file << " frame " << frame;
            EXPECT_GE(box.bottom - box.top, 16 + kOutlines) << file << " frame " << frame;
        }
    }
}

} // namespace

namespace {

// A figure's sheet of the data set, as the resource index names it.
struct CharacterSheet {
    std::string id;
    std::string file; // under the data folder
    kv::test::Picture picture;
    int columns = 1;
    int rows = 1;
};

// The sheets under characters/ whose file names (without ".png") match `files`, read.
std::vector<CharacterSheet> characterSheets(const std::string& files)
{
    std::vector<CharacterSheet> sheets;
    const fs::path data = buildRoot() / "data";
    std::ifstream index(data / "properties" / "resources.xml");
    EXPECT_TRUE(index) << "no resource index";
    const std::regex image(R"re(<Image id="([A-Z0-9_]+)" file="(characters/)re" + files +
                           R"re(\.png)"( columncount="(\d+)")?( rowcount="(\d+)")?)re");
    std::string line;
    while (std::getline(index, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, image))
            continue;
        CharacterSheet sheet{m[1], m[2], {}, m[4].matched ? std::stoi(m[4]) : 1, m[6].matched ? std::stoi(m[6]) : 1};
        EXPECT_TRUE(kv::test::readPng(data / sheet.file, sheet.picture)) << sheet.file;
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

// Each frame of a figure's sheet holds the whole figure, its tool included: the picture
// maker cuts every drawing at its cell, so paint on a cell's edge means a swung shovel,
// pick, spoon or hammer (or a raised arm) was cut off there. The hole workers stand side
// by side in wide swing frames and are held to their left and right columns; the cook
// and the toolmaker stand alone at their tables and keep all four edges clear.
TEST(DataSetPictures, EveryWorkersFrameKeepsItsToolInsideItsCell)
{
    struct Case {
        const char* who;
        const char* files; // the sheets' file names under characters/
        bool topAndBottom;
        int leastSheets;
    };
    const Case cases[] = {
        {"the hole workers", "(?:digger|picker)[a-z0-9_]+", false, 100},
        {"the makers", "(?:cookie|toolmaker)_(?!dust)[a-z_]+", true, 7},
    };
    for (const Case& c : cases) {
        int sheets = 0;
        for (const CharacterSheet& found : characterSheets(c.files)) {
            const kv::test::Picture& sheet = found.picture;
            const int columns = found.columns;
            const int rows = found.rows;
            const int cellW = sheet.width / columns, cellH = sheet.height / rows;
            // Painted pixels along one edge of a cell, from (x, y) in steps of (dx, dy).
            const auto paintAlong = [&](int x, int y, int dx, int dy, int count) {
                int paint = 0;
                for (int i = 0; i < count; ++i, x += dx, y += dy)
                    paint += (sheet.pixels[size_t(y) * size_t(sheet.width) + size_t(x)] >> 24) > 16 ? 1 : 0;
                return paint;
            };
            ++sheets;
            for (int cell = 0; cell < columns * rows; ++cell) {
                const int left = cell % columns * cellW, top = cell / columns * cellH;
                const struct {
                    const char* name;
                    int paint;
                    bool checked;
                } edges[] = {
                    {"left side", paintAlong(left, top, 0, 1, cellH), true},
                    {"right side", paintAlong(left + cellW - 1, top, 0, 1, cellH), true},
                    {"top edge", paintAlong(left, top, 1, 0, cellW), c.topAndBottom},
                    {"bottom edge", paintAlong(left, top + cellH - 1, 1, 0, cellW), c.topAndBottom},
                };
                for (const auto& edge : edges)
                    EXPECT_TRUE(!edge.checked || edge.paint == 0)
                        << found.id << " frame " << cell << ": " << edge.paint << " px of paint on the cell's "
                        << edge.name << " (" << cellW << "x" << cellH << ")";
            }
        }
        EXPECT_GE(sheets, c.leastSheets) << c.who << "' sheets in the resource index";
    }
}

// The hole workers carry their tool as they wait and walk to and from a hole, and
// while they stand in the wait row asking for work or growing impatient (the looks a
// worker shows as the player picks him): the diggers a shovel, the pickers a
// pickaxe, both steel-headed. Every frame of those sheets shows a steel head.
TEST(DataSetPictures, EveryHoleWorkerCarriesItsToolAsItWaitsAndWalks)
{
    constexpr uint32_t kSteel = 0x9AA3A8; // the tools' heads
    constexpr int kLeastSteel = 20;       // px of steel in a frame: a head, not a glint
    std::map<std::string, int> sheets;
    for (const CharacterSheet& found :
         characterSheets("(?:digger|picker)[a-z0-9_]*_(?:wait|walk_front|walk_back|ask|impatient)")) {
        const kv::test::Picture& sheet = found.picture;
        ++sheets[found.id.starts_with("DIGGER") ? "digger" : "picker"];
        const int columns = found.columns;
        const int cellW = sheet.width / columns;
        for (int cell = 0; cell < columns; ++cell) {
            int steel = 0;
            for (int y = 0; y < sheet.height; ++y)
                for (int x = cell * cellW; x < (cell + 1) * cellW; ++x) {
                    const uint32_t pixel = sheet.pixels[size_t(y) * size_t(sheet.width) + size_t(x)];
                    steel += (pixel >> 24) == 255 && (pixel & 0xFFFFFFu) == kSteel ? 1 : 0;
                }
            EXPECT_GE(steel, kLeastSteel) << found.id << " frame " << cell << " carries no tool";
        }
    }
    EXPECT_GE(sheets["digger"], 30) << "the diggers' sheets in the resource index";
    EXPECT_GE(sheets["picker"], 15) << "the pickers' sheets in the resource index";
}

} // namespace

namespace {

// The day's banners are read at a glance over the busy site: each is painted whole
// (its outline fully opaque, not a faded frame) and stands in the screen's middle.
TEST(DataSetPictures, TheAllHolesBannerIsDrawnWholeInTheScreensMiddle)
{
    const fs::path data = buildRoot() / "data";
    kv::test::Picture banner;
    ASSERT_TRUE(kv::test::readPng(data / "effects" / "finish_hole_text.png", banner));
    uint32_t most = 0;
    for (uint32_t pixel : banner.pixels)
        most = std::max(most, pixel >> 24);
    EXPECT_EQ(most, 255u) << "the banner is painted faded";

    std::ifstream tuning(data / "properties" / "tuning.xml");
    const std::string text((std::istreambuf_iterator<char>(tuning)), std::istreambuf_iterator<char>());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"re(id="FINISH_HOLES_TEXT_X" value="(-?\d+)")re")));
    const int x = std::stoi(m[1]);
    EXPECT_NEAR(x + banner.width / 2, 400, 8) << "the banner's middle from the left";
}

// The banner's shimmer twinkles on its left end, off its words: a star on the "E"
// reads as a smudge on the letter. Every frame keeps a few pixels of air.
TEST(DataSetPictures, TheAllHolesBannersShimmerKeepsOffItsWords)
{
    const fs::path data = buildRoot() / "data";
    kv::test::Picture banner;
    ASSERT_TRUE(kv::test::readPng(data / "effects" / "finish_hole_text.png", banner));
    std::ifstream tuning(data / "properties" / "tuning.xml");
    const std::string text((std::istreambuf_iterator<char>(tuning)), std::istreambuf_iterator<char>());
    const auto integer = [&text](const std::string& key) {
        std::smatch m;
        EXPECT_TRUE(std::regex_search(text, m, std::regex("id=\"" + key + "\" value=\"(-?\\d+)\""))) << key;
        return m.empty() ? 0 : std::stoi(m[1]);
    };
    const int bannerX = integer("FINISH_HOLES_TEXT_X");
    const int bannerY = integer("FINISH_HOLES_TEXT_Y");
    const int shimmerX = integer("FINISH_HOLES_SHIMMER_OFFSET_X");
    const int shimmerY = integer("FINISH_HOLES_SHIMMER_OFFSET_Y");
    // The words' light fill, on the screen.
    std::vector<std::pair<int, int>> letters;
    for (int y = 0; y < banner.height; ++y)
        for (int x = 0; x < banner.width; ++x) {
            const uint32_t p = banner.pixels[size_t(y * banner.width + x)];
            if ((p >> 24) > 200 && ((p >> 16) & 255) > 240 && ((p >> 8) & 255) > 230 && (p & 255) > 200)
                letters.emplace_back(bannerX + x, bannerY + y);
        }
    ASSERT_GT(letters.size(), 500u) << "the words' fill is found";
    constexpr int kAir = 4;
    for (int frame = 1; frame <= 7; ++frame) {
        kv::test::Picture shimmer;
        ASSERT_TRUE(kv::test::readPng(data / "effects" / ("finish_hole_shimmer_" + std::to_string(frame) + ".png"),
                                      shimmer));
        int nearest = 1 << 20;
        for (int y = 0; y < shimmer.height; ++y)
            for (int x = 0; x < shimmer.width; ++x) {
                if ((shimmer.pixels[size_t(y * shimmer.width + x)] >> 24) < 32)
                    continue;
                for (const auto& [lx, ly] : letters)
                    nearest = std::min(nearest, std::max(std::abs(shimmerX + x - lx), std::abs(shimmerY + y - ly)));
            }
        EXPECT_GE(nearest, kAir) << "frame " << frame << " of the shimmer comes within " << nearest
                                 << " px of the words";
    }
}

} // namespace

namespace {

// Every `<Integer id="KEY" value="N"/>` of a property file.
std::map<std::string, float> integersOf(const std::string& text)
{
    static const std::regex entry(R"re(<Integer\s+id="([A-Z0-9_]+)"\s+value="(-?[0-9]+)")re");
    std::map<std::string, float> values;
    for (std::sregex_iterator it(text.begin(), text.end(), entry), end; it != end; ++it)
        values[(*it)[1]] = std::stof((*it)[2]);
    return values;
}

} // namespace

// Where Lucy and Hannah wait and where Hannah fetches items, their feet keep a
// figure's width off every spot at the day's open holes (a worker's two places,
// Lucy's, Hannah's), off the cook and the toolmaker and off each other: nobody waits
// right behind a worker or where Hannah hands items over. Nor does a worker at a hole
// stand so close below them that his hat covers their legs.
TEST(DataSet, LucyAndHannahWaitAndFetchClearOfEveryFigureAtTheHoles)
{
    const fs::path data = buildRoot() / "data";
    std::ifstream tuningFile(data / "properties" / "tuning.xml");
    std::ifstream levelsFile(data / "properties" / "levels.xml");
    ASSERT_TRUE(tuningFile && levelsFile);
    const std::string tuningText((std::istreambuf_iterator<char>(tuningFile)), std::istreambuf_iterator<char>());
    const std::string levels((std::istreambuf_iterator<char>(levelsFile)), std::istreambuf_iterator<char>());
    std::map<std::string, float> k = integersOf(tuningText);
    kv::test::Picture figure;
    ASSERT_TRUE(kv::test::readPng(data / "characters" / "lucy_default.png", figure));
    const float width = float(figure.width);
    const float height = float(figure.height);
    // A find: its picture at its scale, centred on its point at the hole.
    kv::test::Picture find;
    ASSERT_TRUE(kv::test::readPng(data / "site" / "greece_artifact1.png", find));
    std::smatch scale;
    ASSERT_TRUE(std::regex_search(tuningText, scale, std::regex(R"re(id="HOLE_ARTIFACT_SCALE" value="([0-9.]+)")re")));
    const float findHalf = float(find.width) * std::stof(scale[1]) / 2;
    ASSERT_EQ(k["HOLE_BACK_DELTA_X"], 0.0f);
    ASSERT_EQ(k["HOLE_BACK_DELTA_Y"], 0.0f);
    using Point = QZ2::Point_t<float>;
    // Points of the data are a figure's top-left; feet are its foot's middle.
    const auto feet = [&](const std::string& key) { return Point{k[key + "_X"] + width / 2, k[key + "_Y"] + height}; };
    const std::vector<std::pair<std::string, Point>> waits = {{"Lucy's home", feet("LUCY_HOME")},
                                                              {"Hannah's home", feet("HANNAH_HOME")},
                                                              {"the food table's station", feet("FOOD_TABLE_HOME")},
                                                              {"the tool table's station", feet("TOOL_TABLE_HOME")}};
    std::smatch cook;
    std::smatch maker;
    ASSERT_TRUE(std::regex_search(levels, cook, std::regex(R"re(name="COOKIE"[^>]*x="(-?\d+)" y="(-?\d+)")re")));
    ASSERT_TRUE(std::regex_search(levels, maker,
                                  std::regex(R"re(name="TABLE_HANNAH"[^>]*x="(-?\d+)" y="(-?\d+)">\s*<Vector id="children">\s*<KavrinGenerator name="TOOLMAKER"[^>]*x="(-?\d+)" y="(-?\d+)")re")));
    std::vector<std::pair<std::string, Point>> spots = {
        {"the cook", {std::stof(cook[1]) + width / 2, std::stof(cook[2]) + height}},
        {"the toolmaker",
         {std::stof(maker[1]) + std::stof(maker[3]) + width / 2, std::stof(maker[2]) + std::stof(maker[4]) + height}}};
    const auto near = [&](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y) < width; };
    // Feet apart, the one in front may still be drawn over the other's legs: their
    // bodies (the middle half of the width, head to feet) share columns and more rows
    // than the pictures' clear margins (8 px).
    const auto overlap = [&](Point a, Point b) {
        const bool columns = std::abs(a.x - b.x) < width / 2;
        return columns && height - std::abs(a.y - b.y) > 8.0f;
    };
    // Lucy at home against Hannah at home and at her stations.
    for (size_t i = 1; i < waits.size(); ++i)
        EXPECT_FALSE(near(waits[0].second, waits[i].second)) << waits[0].first << " and " << waits[i].first;
    // Every hole any day opens: a worker's two places (Lucy's is the left one) and
    // Hannah's spot behind it.
    static const std::regex hole(R"re(<KavrinHole name="(HOLE\d)" x="(-?\d+)" y="(-?\d+)" startstate="(\w+)")re");
    std::set<std::string> seen;
    for (std::sregex_iterator it(levels.begin(), levels.end(), hole), end; it != end; ++it) {
        if ((*it)[4] == "inactive" || !seen.insert((*it)[1]).second)
            continue;
        const float x = std::stof((*it)[2]);
        const float y = std::stof((*it)[3]);
        for (int kind : {0, 1, 2, 6}) {
            const Point at = KavrinHole::standPointAt(x, y, kind);
            // Hannah stands at the hole by her point; the workers by theirs, all
            // bottom-left.
            spots.push_back({std::string((*it)[1]) + "'s spot " + std::to_string(kind), {at.x + width / 2, at.y}});
        }
        // Hannah handing Lucy her tool: her feet off the find.
        const Point beside = spots.back().second;
        EXPECT_FALSE(std::abs(beside.x - x - k["HOLE_ARTIFACT_X"]) < findHalf &&
                     std::abs(beside.y - y - k["HOLE_ARTIFACT_Y"]) < findHalf)
            << (*it)[1] << ": Hannah's feet (" << beside.x << ", " << beside.y << ") on the find";
    }
    ASSERT_GE(seen.size(), 8u);
    // There she keeps a figure's width off the places at every other hole.
    for (const auto& [hannah, at] : spots)
        for (const auto& [spot, point] : spots) {
            if (!hannah.ends_with("spot 6") || !(spot.ends_with("spot 0") || spot.ends_with("spot 1")) ||
                hannah.substr(0, 5) == spot.substr(0, 5))
                continue;
            // A picker at work stands 16 px left of his place.
            const Point worker{point.x - (spot.ends_with("spot 0") ? 16.0f : 0.0f), point.y};
            EXPECT_FALSE(near(at, worker)) << hannah << " (" << at.x << ", " << at.y << ") and " << spot << " ("
                                           << worker.x << ", " << worker.y << ")";
        }
    for (const auto& [wait, at] : waits)
        for (const auto& [spot, point] : spots) {
            // Hannah never meets herself at a hole.
            if (wait.find("Lucy") == std::string::npos &&
                (spot.ends_with("spot 2") || spot.ends_with("spot 6")))
                continue;
            EXPECT_FALSE(near(at, point)) << wait << " (" << at.x << ", " << at.y << ") and " << spot << " ("
                                          << point.x << ", " << point.y << ")";
            EXPECT_FALSE(overlap(at, point)) << wait << " (" << at.x << ", " << at.y << ") drawn over by " << spot
                                             << " (" << point.x << ", " << point.y << ")";
        }
}
