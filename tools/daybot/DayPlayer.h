#pragma once
// A player's eyes and hand on a running day of the dig site: what the screen shows
// (the dialogs that take input, the holes' balloon icons, the workers waiting in
// their row, the items on the tables, the mini-game's cards) read from the level's
// objects, and mouse input pushed through the game window at their screen places.
// The day bot (tools/daybot) and the scripted whole-day test both play through it.
//
// Holds nothing; the level and the window belong to the caller. Main thread only.
#include <map>
#include <string>
#include <vector>

#include "framework/core/Point.h"
#include "framework/gui/Dialog.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/Sprite.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/SceneGame.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/KavrinWorker.h"
#include "host/Event.h"
#include "host/Keyboard.h"
#include "host/Window.h"

namespace kv::daybot {

// --- the hand -----------------------------------------------------------------------

inline void pushMouse(kv::host::Window& window, kv::host::EventType type, float x, float y)
{
    kv::host::Event e;
    e.type = type;
    e.button = kv::host::MouseButton::Left;
    e.x = x;
    e.y = y;
    window.pushEvent(e);
}

inline void clickAt(kv::host::Window& window, float x, float y)
{
    pushMouse(window, kv::host::EventType::MouseMove, x, y);
    pushMouse(window, kv::host::EventType::MouseDown, x, y);
    pushMouse(window, kv::host::EventType::MouseUp, x, y);
}

// A press on one point; the caller moves over and releases a frame later.
inline void pressAt(kv::host::Window& window, float x, float y)
{
    pushMouse(window, kv::host::EventType::MouseMove, x, y);
    pushMouse(window, kv::host::EventType::MouseDown, x, y);
}

inline void releaseAt(kv::host::Window& window, float x, float y)
{
    pushMouse(window, kv::host::EventType::MouseMove, x, y);
    pushMouse(window, kv::host::EventType::MouseUp, x, y);
}

// A window event without a place: the focus, a minimise, a restore.
inline void pushEvent(kv::host::Window& window, kv::host::EventType type)
{
    kv::host::Event e;
    e.type = type;
    window.pushEvent(e);
}

inline void pushKey(kv::host::Window& window, int key, bool down)
{
    kv::host::Event e;
    e.type = down ? kv::host::EventType::KeyDown : kv::host::EventType::KeyUp;
    e.virtualKey = key;
    window.pushEvent(e);
}

// Ctrl+P: the pause key.
inline void pressPauseKey(kv::host::Window& window)
{
    pushKey(window, kv::host::vk::Control, true);
    pushKey(window, 'P', true);
    pushKey(window, 'P', false);
    pushKey(window, kv::host::vk::Control, false);
}

// Types `text` and confirms it with Return (the new player's name).
inline void typeAndConfirm(kv::host::Window& window, const std::string& text)
{
    for (char c : text) {
        kv::host::Event typed;
        typed.type = kv::host::EventType::Text;
        typed.character = char32_t(c);
        window.pushEvent(typed);
    }
    kv::host::Event key;
    key.type = kv::host::EventType::KeyDown;
    key.virtualKey = kv::host::vk::Return;
    window.pushEvent(key);
    key.type = kv::host::EventType::KeyUp;
    window.pushEvent(key);
}

// --- where things are on screen -----------------------------------------------------

inline QZ2::PointF centreOf(QZ2::Sprite* sprite)
{
    const auto p = sprite->localToGlobal(sprite->getWidth() / 2, sprite->getHeight() / 2);
    return {p.x, p.y};
}

// A hole is clicked inside the ground it shows (its hit rectangle).
inline QZ2::PointF holePoint(KavrinHole* hole)
{
    const QZ2::RectF r = hole->hitRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// --- what the player sees -----------------------------------------------------------

// A shown dialog that takes input (a fading one ignores it), or null.
inline QZ2::Dialog* readyDialog(QZ2::Scene* scene, const std::string& name)
{
    if (!scene || !scene->isDialogShown(name))
        return nullptr;
    const auto found = scene->dialogCache.find(name);
    QZ2::Dialog* dialog = found == scene->dialogCache.end() ? nullptr : found->second.get();
    return dialog && dialog->enabled && dialog->recurseChildren ? dialog : nullptr;
}

// The request icons the hole's balloon shows, by picture name.
inline std::vector<std::string> balloonIcons(KavrinHole* hole, QZ2::ResourceManager& resources)
{
    std::vector<std::string> shown;
    KavrinReqBalloon* balloon = hole->balloon.get();
    if (!balloon || !balloon->visible)
        return shown;
    for (int i = 0; i < 2; ++i) {
        if (!balloon->iconShown[i] || !balloon->icons[i] || !balloon->icons[i]->visible)
            continue;
        for (const char* name : {"REQ_SHOVEL", "REQ_PICK", "REQ_LUCY", "REQ_SIFTER", "REQ_BRUSH"})
            if (balloon->icons[i]->getImage() == resources.getImage(name, "kavrin"))
                shown.push_back(name);
    }
    return shown;
}

// A worker of that kind ('O' digger, 'P' picker) standing free in the wait row.
inline KavrinWorker* waitingWorker(SceneGame* day, char kind)
{
    for (KavrinWorker* worker : day->workers)
        if (worker->getKindLetter() == kind && worker->isAtHome() && !worker->hole)
            return worker;
    return nullptr;
}

// The items lying on a table ("TABLE_HANNAH" tools, "TABLE_COOKIE" food and drink).
inline std::vector<KavrinItem*> tableItems(SceneGame* day, const std::string& table)
{
    std::vector<KavrinItem*> items;
    QZ2::Sprite* found = day->findComponent(table);
    for (QZ2::GameNode* child = found ? found->firstChild : nullptr; child; child = child->nextSibling)
        if (child->isKindOf(kv::types::KavrinItem))
            items.push_back(static_cast<KavrinItem*>(child));
    return items;
}

inline KavrinItem* tableItem(SceneGame* day, const std::string& name)
{
    for (KavrinItem* item : tableItems(day, "TABLE_HANNAH"))
        if (item->name == name)
            return item;
    return nullptr;
}

// The mini-game's cards, row by row: the plain sprites the dialog lays out itself.
// Pictures from its blueprint (the table under the cards) and its end board carry
// names, the cards none.
inline std::vector<QZ2::Sprite*> miniGameCards(QZ2::Dialog* dialog)
{
    std::vector<QZ2::Sprite*> cards;
    for (QZ2::GameNode* child = dialog->componentContainer->firstChild; child; child = child->nextSibling)
        if (child->getTypeRecord()->name == std::string("Sprite") && child->name.empty())
            cards.push_back(static_cast<QZ2::Sprite*>(child));
    return cards;
}

// The cards still on the table by face, as the deal laid them out (the player's card
// grid of the world, which the preview shows face up).
inline std::map<int, std::vector<int>> cardsByFace(const std::vector<QZ2::Sprite*>& cards, int world, int columns)
{
    std::map<int, std::vector<int>> byFace;
    KavrinPlayer* player = KavrinPlayer::current();
    if (!player || columns <= 0 || world < 1)
        return byFace;
    const auto& grid = player->cardGrids[size_t(world - 1)];
    for (int k = 0; k < int(cards.size()); ++k) {
        const size_t row = size_t(k / columns);
        const size_t column = size_t(k % columns);
        if (cards[size_t(k)]->visible && row < grid.size() && column < grid[row].size())
            byFace[grid[row][column]].push_back(k);
    }
    return byFace;
}

} // namespace kv::daybot
