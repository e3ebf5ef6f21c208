/*
 * Pins down the type records that stand in for class information at run time: each has a name and
 * a list of direct parents. recordTable() holds the expected hierarchy as data, and two tests walk
 * it, one comparing each record with its row and one checking that no name occurs twice. The last
 * test uses its own list of pairs to check isKindOf, which must climb through several levels and
 * through parents other than the first. Nothing here changes a record, so the tests can run in any
 * order.
 */
#include "framework/core/TypeRecords.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace QZ2 {
namespace {

// One expected row: the record under test beside the name and parents it should have. The values
// are written out by hand and not read from the record, since otherwise the comparison would only
// compare the record with itself.
struct RecordCase {
    // Points at the global record and does not own it. Records are told apart by address, both
    // here and in the parent lists.
    const TypeRecord* record;
    const char* name;
    // Direct parents only, in declaration order; grandparents are reached through the parents' own
    // rows. An empty list marks a root, such as BaseObject, Interface or iMessageListener.
    std::vector<const TypeRecord*> parents;
};

// Every framework record with its name and ordered direct parents.
const std::vector<RecordCase>& recordTable()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid for each test that loops over it. The order inside a parent list matters: SoundManager
    // has iTask before iMessageListener, while InputHandler has them the other way round. A
    // leading i in a name does not imply Interface as a parent: iTask derives from BaseObject and
    // iMessageListener has no parent at all. A new row also changes the total expected in
    // NamesAreDistinct.
    static const std::vector<RecordCase> table = {
        {&types::BaseObject, "BaseObject", {}},
        {&types::Interface, "Interface", {}},
        {&types::iMessageListener, "iMessageListener", {}},
        {&types::AnchorPoint, "AnchorPoint", {}},
        {&types::GameSettings, "GameSettings", {}},
        {&types::ResourceManager, "ResourceManager", {&types::BaseObject}},
        {&types::Sound, "Sound", {&types::BaseObject}},
        {&types::MemoryBuffer_t, "MemoryBuffer_t", {&types::BaseObject}},
        {&types::PolygonF, "PolygonF", {&types::BaseObject}},
        {&types::GameNode, "GameNode", {&types::BaseObject}},
        {&types::ObjectFactory, "ObjectFactory", {&types::BaseObject}},
        {&types::Modifier, "Modifier", {&types::BaseObject}},
        {&types::Image, "Image", {&types::BaseObject}},
        {&types::ImageData, "ImageData", {&types::BaseObject}},
        {&types::AbstractProperty, "AbstractProperty", {&types::BaseObject}},
        {&types::PlayerManager, "PlayerManager", {&types::BaseObject}},
        {&types::HighScoreEntry, "HighScoreEntry", {&types::BaseObject}},
        {&types::HighScoreTable, "HighScoreTable", {&types::BaseObject}},
        {&types::HighScoreManager, "HighScoreManager", {&types::BaseObject}},
        {&types::MessageData, "MessageData", {&types::BaseObject}},
        {&types::Message, "Message", {&types::BaseObject}},
        {&types::Application, "Application", {&types::BaseObject}},
        {&types::AbstractPainter, "AbstractPainter", {&types::BaseObject}},
        {&types::AbstractPlayer, "AbstractPlayer", {&types::BaseObject}},
        {&types::MessageHandler, "MessageHandler", {&types::BaseObject}},
        {&types::BasicProperties, "BasicProperties", {&types::BaseObject}},
        {&types::ResourceSection, "ResourceSection", {&types::BaseObject}},
        {&types::FileArchive, "FileArchive", {&types::BaseObject}},
        {&types::Lua, "Lua", {&types::BaseObject}},
        {&types::iTask, "iTask", {&types::BaseObject}},
        {&types::Font, "Font", {&types::BaseObject}},
        {&types::TaskManager, "TaskManager", {&types::BaseObject}},
        {&types::ResourceObject, "ResourceObject", {&types::BaseObject}},
        {&types::iImageLoader, "iImageLoader", {&types::BaseObject}},
        {&types::SoundStream, "SoundStream", {&types::BaseObject}},
        {&types::FontLayer, "FontLayer", {&types::BaseObject}},
        {&types::VertexDeclarationD3D, "VertexDeclarationD3D", {&types::BaseObject}},
        {&types::VertexBuffer, "VertexBuffer", {&types::BaseObject}},
        {&types::IndexBuffer, "IndexBuffer", {&types::BaseObject}},
        {&types::StyleFormat, "StyleFormat", {&types::BaseObject}},
        {&types::GraphicsSettings, "GraphicsSettings", {&types::Interface}},
        {&types::iInputListener, "iInputListener", {&types::Interface}},
        {&types::iGuiMethod, "iGuiMethod", {&types::Interface}},
        {&types::iHitMask, "iHitMask", {&types::Interface}},
        {&types::iClippable, "iClippable", {&types::Interface}},
        {&types::iRenderable, "iRenderable", {&types::Interface}},
        {&types::iRenderTarget, "iRenderTarget", {&types::Interface}},
        {&types::GameTree, "GameTree", {&types::GameNode}},
        {&types::SoundNode, "SoundNode", {&types::GameNode}},
        {&types::Sprite, "Sprite", {&types::GameNode, &types::iRenderable, &types::GraphicsSettings, &types::iClippable}},
        {&types::Label, "Label", {&types::Sprite}},
        {&types::Panel, "Panel", {&types::Sprite}},
        {&types::LabelStyle, "LabelStyle", {&types::Sprite}},
        {&types::ToolTipLabel, "ToolTipLabel", {&types::Label}},
        {&types::Dialog, "Dialog", {&types::Panel, &types::iInputListener}},
        {&types::Scene, "Scene", {&types::Dialog}},
        {&types::SceneTransition, "SceneTransition", {&types::Scene}},
        {&types::SceneTransitionAlpha, "SceneTransitionAlpha", {&types::SceneTransition}},
        {&types::SceneTransitionFadeBlack, "SceneTransitionFadeBlack", {&types::SceneTransition}},
        {&types::LabelInput, "LabelInput", {&types::Sprite, &types::iInputListener, &types::iGuiMethod}},
        {&types::Slider, "Slider", {&types::Sprite, &types::iInputListener, &types::iGuiMethod}},
        {&types::Button, "Button", {&types::Sprite, &types::iInputListener, &types::iGuiMethod, &types::iHitMask}},
        {&types::ButtonURL, "ButtonURL", {&types::Button}},
        {&types::Switch, "Switch", {&types::Button}},
        {&types::ModifierContainer, "ModifierContainer", {&types::Modifier}},
        {&types::ModifierDelay, "ModifierDelay", {&types::Modifier}},
        {&types::ModifierFrame, "ModifierFrame", {&types::Modifier}},
        {&types::ModifierSound, "ModifierSound", {&types::Modifier}},
        {&types::ModifierVisible, "ModifierVisible", {&types::Modifier}},
        {&types::ModifierBlink, "ModifierBlink", {&types::Modifier}},
        {&types::ModifierRotation, "ModifierRotation", {&types::Modifier}},
        {&types::ModifierLuaFunction, "ModifierLuaFunction", {&types::Modifier}},
        {&types::ModifierLuaSendCommand, "ModifierLuaSendCommand", {&types::Modifier}},
        {&types::ModifierFraction, "ModifierFraction", {&types::Modifier}},
        {&types::ModifierFunction, "ModifierFunction", {&types::Modifier, &types::iGuiMethod}},
        {&types::AnimTree, "AnimTree", {&types::ModifierContainer}},
        {&types::ModifierAlpha, "ModifierAlpha", {&types::ModifierFraction}},
        {&types::ModifierScale, "ModifierScale", {&types::ModifierFraction}},
        {&types::ModifierSkew, "ModifierSkew", {&types::ModifierFraction}},
        {&types::ModifierFractionFunc, "ModifierFractionFunc", {&types::ModifierFraction}},
        {&types::ModifierLocation, "ModifierLocation", {&types::ModifierFraction}},
        {&types::ModifierLocationLine, "ModifierLocationLine", {&types::ModifierLocation}},
        {&types::ModifierLocationPolygonicPath, "ModifierLocationPolygonicPath", {&types::ModifierLocation}},
        {&types::SceneManager, "SceneManager", {&types::iTask}},
        {&types::ImageManager, "ImageManager", {&types::iTask}},
        {&types::TaskRender, "TaskRender", {&types::iTask}},
        {&types::TaskTickUpdate, "TaskTickUpdate", {&types::iTask}},
        {&types::TaskPurge, "TaskPurge", {&types::iTask}},
        {&types::Tooltip, "Tooltip", {&types::iTask, &types::iInputListener}},
        {&types::SoundManager, "SoundManager", {&types::iTask, &types::iMessageListener}},
        {&types::InputHandler, "InputHandler", {&types::iMessageListener, &types::iTask}},
        {&types::Renderer, "Renderer", {&types::BaseObject, &types::iMessageListener}},
        {&types::SettingsManager, "SettingsManager", {&types::BaseObject, &types::iMessageListener}},
        {&types::GameWindow, "GameWindow", {&types::BaseObject, &types::iMessageListener}},
        {&types::CheatManager, "CheatManager", {&types::BaseObject, &types::iInputListener}},
        {&types::Graphics, "Graphics", {&types::BaseObject, &types::GraphicsSettings}},
        {&types::PropertyValue, "PropertyValue", {&types::AbstractProperty}},
        {&types::PropertyNode, "PropertyNode", {&types::AbstractProperty}},
        {&types::PropertyVector, "PropertyVector", {&types::AbstractProperty}},
        {&types::PropertyStore, "PropertyStore", {&types::PropertyNode}},
        {&types::ResourceImage, "ResourceImage", {&types::ResourceObject}},
        {&types::ResourceSound, "ResourceSound", {&types::ResourceObject}},
        {&types::ResourceStream, "ResourceStream", {&types::ResourceObject}},
        {&types::ResourceFont, "ResourceFont", {&types::ResourceObject}},
        {&types::Mask, "Mask", {&types::ResourceObject}},
        {&types::ResourceManagerWin32, "ResourceManagerWin32", {&types::ResourceManager}},
        {&types::RendererD3D, "RendererD3D", {&types::Renderer}},
        {&types::GameWindowWin32, "GameWindowWin32", {&types::GameWindow}},
        {&types::TaskmanagerTimed, "TaskmanagerTimed", {&types::TaskManager}},
        {&types::DialogPainter, "DialogPainter", {&types::AbstractPainter}},
        {&types::FontBitmap, "FontBitmap", {&types::Font}},
        {&types::MouseMessageData, "MouseMessageData", {&types::MessageData}},
        {&types::KeyboardMessageData, "KeyboardMessageData", {&types::MessageData}},
        {&types::ScrollMessageData, "ScrollMessageData", {&types::MessageData}},
        {&types::ImageDataD3D, "ImageDataD3D", {&types::ImageData}},
        {&types::BufferD3D, "BufferD3D", {&types::iRenderTarget}},
        {&types::ImageDataBufferD3D, "ImageDataBufferD3D", {&types::BufferD3D, &types::ImageDataD3D}},
        {&types::VertexBufferD3D, "VertexBufferD3D", {&types::VertexBuffer}},
        {&types::IndexBufferD3D, "IndexBufferD3D", {&types::IndexBuffer}},
        {&types::FormatNewLine, "FormatNewLine", {&types::StyleFormat}},
        {&types::FormatColor, "FormatColor", {&types::StyleFormat}},
        {&types::FormatFont, "FormatFont", {&types::StyleFormat}},
        {&types::FormatImage, "FormatImage", {&types::StyleFormat}},
        {&types::FormatWrapStyle, "FormatWrapStyle", {&types::StyleFormat}},
        {&types::FormatAlignV, "FormatAlignV", {&types::StyleFormat}},
        {&types::FormatAlignH, "FormatAlignH", {&types::StyleFormat}},
        {&types::FormatTab, "FormatTab", {&types::StyleFormat}},
        {&types::FormatWidth, "FormatWidth", {&types::StyleFormat}},
    };
    return table;
}

// Takes the table as the truth and reads each record's fields directly, without isKindOf, so a
// failure here points at the record's data and not at the search through it.
TEST(TypeRecords, EveryRecordHasItsNameAndOrderedParents)
{
    for (const RecordCase& c : recordTable()) {
        // Adds the row's name to the messages below, which would otherwise show only bare pointers
        // for a wrong parent list.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.record->name, c.name);
        std::vector<const TypeRecord*> parents;
        // The parent list ends with a null pointer and carries no count. A root therefore still
        // needs an array, holding just that null, because the loop reads the first entry before it
        // knows whether there are any parents.
        for (const TypeRecord* const* p = c.record->parents; *p; ++p)
            parents.push_back(*p);
        // Vector equality covers length, content and order together, so a missing parent, an extra
        // one and two swapped ones all fail.
        EXPECT_EQ(parents, c.parents);
    }
}

TEST(TypeRecords, NamesAreDistinct)
{
    // Holds the names as std::string so that duplicates are found by their characters. A set of
    // const char* would compare addresses and could miss two equal names stored in different
    // places.
    std::set<std::string> names;
    // insert() reports false in second when the name is already present, so the message names the
    // duplicate itself. The names come from the table; the test above ties them to the records.
    for (const RecordCase& c : recordTable())
        EXPECT_TRUE(names.insert(std::string(c.name)).second) << c.name;
    // One name for each row of the table. The number has to be raised or lowered together with the
    // rows, which makes a row lost by accident visible.
    EXPECT_EQ(names.size(), 128u);
}

// Asks only about ancestors, both near and far, and includes negative pairs so that an answer of
// true for everything would not pass.
TEST(TypeRecords, KindOfFollowsEveryParentList)
{
    // The direction matters: record is the possible descendant and target the possible ancestor.
    // Swapping them in the row for ButtonURL and Button would turn the expected true into false.
    struct Case {
        const TypeRecord* record;
        const TypeRecord* target;
        bool expected;
    };
    // ButtonURL reaches BaseObject by way of Button, Sprite and GameNode, and iHitMask as the
    // fourth parent of Button. InputHandler is the sharpest case: its first parent,
    // iMessageListener, is a root, so BaseObject is found only by going on to the second, iTask.
    // ImageDataBufferD3D needs both of its parents in the same way. The false rows are near
    // misses: ButtonURL and Label merely share Sprite, and AnimTree meets ModifierFraction only at
    // Modifier.
    const Case cases[] = {
        {&types::ButtonURL, &types::Button, true},
        {&types::ButtonURL, &types::Sprite, true},
        {&types::ButtonURL, &types::GameNode, true},
        {&types::ButtonURL, &types::iInputListener, true},
        {&types::ButtonURL, &types::iHitMask, true},
        {&types::ButtonURL, &types::Interface, true},
        {&types::ButtonURL, &types::BaseObject, true},
        {&types::ButtonURL, &types::Label, false},
        {&types::ImageDataBufferD3D, &types::iRenderTarget, true},
        {&types::ImageDataBufferD3D, &types::ImageData, true},
        {&types::InputHandler, &types::BaseObject, true},
        {&types::InputHandler, &types::iMessageListener, true},
        {&types::iMessageListener, &types::BaseObject, false},
        {&types::SceneTransitionAlpha, &types::Panel, true},
        {&types::PropertyStore, &types::AbstractProperty, true},
        {&types::ModifierLocationLine, &types::ModifierFraction, true},
        {&types::AnimTree, &types::ModifierFraction, false},
    };
    // Both names go into the message, since the two pointers alone would not tell which pair gave
    // the wrong answer.
    for (const Case& c : cases)
        EXPECT_EQ(c.record->isKindOf(c.target), c.expected) << c.record->name << " / " << c.target->name;
}

} // namespace
} // namespace QZ2
