#pragma once
// Plays the first day's tutorial as a new player would, through the pointer only:
// reads the shown popup's step and answers what its text asks (the popup clicked,
// a waiting digger clicked and then a hole, the flagged hole, an apple and the
// hungry digger's hole, the hole at a find, the tools and Lucy's hole). Used by the
// screen tour and the end-to-end test, both of which run the real game on a manual
// clock with host events pushed as the window would deliver them. Main thread only.
#include <string>
#include <vector>

#include "framework/platform/GameWindowWin32.h"
#include "game/common/KavrinPlayer.h"
#include "game/level/SceneGame.h"
#include "game/level/Tutorial.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/Lucy.h"
#include "tools/daybot/DayPlayer.h"

namespace kv::daybot {

class TutorialPlayer {
public:
    // One answer at most a call, every few frames; what it did (empty for nothing).
    std::string play(SceneGame& level)
    {
        if (pause > 0) {
            --pause;
            return {};
        }
        Tutorial* popup = level.tutorial;
        if (!popup || popup->popupStatus != Tutorial::Shown || !popup->visible)
            return {};
        if (stepsShown.empty() || stepsShown.back() != popup->step)
            stepsShown.push_back(popup->step);
        pause = kPause;
        switch (popup->expectedAction) {
        case 1:
        case 2:
        case 3:
        case 9:
        case 14:
        case 15:
        case 17:
            clickSprite(popup);
            return "the popup";
        case 4:
            return placeWorker(level, [](KavrinHole* hole) { return hole->name == "HOLE3"; });
        case 5:
            return clickHole(level, [](KavrinHole* hole) { return hole->holeState == KavrinHole::Survey; });
        case 6:
            return placeWorker(level, [](KavrinHole* hole) { return hole->workerCount() == 0; });
        case 7:
            return clickItem(level, [](const std::string& name) { return name.rfind("ITEM_APPLE", 0) == 0; });
        case 8:
            return clickHole(level, [](KavrinHole* hole) {
                for (const auto& worker : hole->workerPlaces)
                    if (worker && worker->requestDetail == 100 && hole->workerCount() == 1)
                        return true;
                return false;
            });
        case 10:
            return clickHole(level, [](KavrinHole* hole) { return hole->isAtArtifact(); });
        case 11:
        case 12: {
            // Both tools, as the text asks: the one not clicked yet.
            const std::string carried = level.hannahsSingleItemName();
            const std::string answer = clickItem(level, [this, &carried](const std::string& name) {
                for (const char* word : {"ITEM_SIFTER", "ITEM_BRUSH"})
                    if (name.rfind(word, 0) == 0 && carried.rfind(word, 0) != 0 && name != lastTool)
                        return true;
                return false;
            });
            if (!answer.empty())
                lastTool = answer.substr(answer.find(' ') + 1);
            return answer;
        }
        case 13:
            return clickHole(level, [&level](KavrinHole* hole) {
                return hole->isAtArtifact() && level.lucy && level.lucy->currentHole.get() == hole;
            });
        case 16:
            return placeWorker(level, [](KavrinHole* hole) { return hole->workerCount() == 1; });
        default:
            return {};
        }
    }

    // The introduction is over: its last step closed and the game no longer held.
    [[nodiscard]] static bool finished(SceneGame& level)
    {
        const KavrinPlayer* player = KavrinPlayer::current();
        Tutorial* popup = level.tutorial;
        return player && player->tutorialAsked && popup && popup->step == Tutorial::kLastIntroStep &&
               popup->popupStatus == Tutorial::Hidden && !popup->gating;
    }

    static kv::host::Window& window()
    {
        return static_cast<QZ2::GameWindowWin32*>(QZ2::GameWindow::instance)->hostWindow();
    }
    static void clickSprite(QZ2::Sprite* sprite)
    {
        const QZ2::PointF p = kv::daybot::centreOf(sprite);
        kv::daybot::clickAt(window(), p.x, p.y);
    }

    // The steps seen shown, in order.
    std::vector<int> stepsShown;
    std::string lastTool;
    int pause = 0;
    static constexpr int kPause = 12;

private:
    template <class Test>
    static KavrinHole* findHole(SceneGame& level, Test test)
    {
        for (int n = 1; n <= 8; ++n)
            if (KavrinHole* hole = level.getHole(n, false); hole && test(hole))
                return hole;
        return nullptr;
    }

    template <class Test>
    static std::string clickHole(SceneGame& level, Test test)
    {
        KavrinHole* hole = findHole(level, test);
        if (!hole)
            return {};
        const QZ2::PointF p = kv::daybot::holePoint(hole);
        kv::daybot::clickAt(window(), p.x, p.y);
        return "hole " + hole->name;
    }

    // A waiting digger clicked first; once it hangs on the mouse, the pointer moves to
    // the hole and clicks it.
    template <class Test>
    static std::string placeWorker(SceneGame& level, Test test)
    {
        KavrinHole* hole = findHole(level, [&level, &test](KavrinHole* h) {
            return test(h) && (!level.heldWorker || h->acceptsWorker(level.heldWorker));
        });
        if (level.heldWorker) {
            if (!hole)
                return {};
            // Moved over first, as a hand would: the worker follows the pointer.
            const QZ2::PointF p = kv::daybot::holePoint(hole);
            kv::daybot::pushMouse(window(), kv::host::EventType::MouseMove, p.x - 30, p.y - 30);
            kv::daybot::clickAt(window(), p.x, p.y);
            return "the held worker to hole " + hole->name;
        }
        for (KavrinWorker* worker : level.workers) {
            if (worker->isAtHome() && !worker->hole && worker->visible && (!hole || hole->acceptsWorker(worker))) {
                clickSprite(worker);
                return "a waiting worker";
            }
        }
        return {};
    }

    template <class Test>
    static std::string clickItem(SceneGame& level, Test test)
    {
        for (const char* table : {"TABLE_COOKIE", "TABLE_HANNAH"})
            for (KavrinItem* item : kv::daybot::tableItems(&level, table))
                if (item->visible && item->isShown() && test(item->name)) {
                    clickSprite(item);
                    return "item " + item->name;
                }
        return {};
    }
};

} // namespace kv::daybot
