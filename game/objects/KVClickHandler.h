#pragma once
// Turns a click on a dig-site object into play: checks that the day is running and
// that the tutorial lets the click through, gives a held worker to a hole, chooses
// which character takes orders (the carrier, the surveyor or a waiting worker), sends
// that character to the clicked hole or queues the hole, and keeps the markers on the
// holes the surveyor and the carrier will visit. It also holds the step a boss runs
// whenever it has arrived somewhere: take the next entry of its task queue.
//
// The level scene owns exactly one handler and destroys it with itself; the objects
// reach it through the level. The selected character is not held (the level owns
// the characters); the markers are held here and are children of their holes.
// Main thread only.
#include "framework/core/BaseObject.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/scene/Sprite.h"

class ClickObject;
class KavrinCharacter;
class LevelSite;

class KVClickHandler : public QZ2::BaseObject {
public:
    // What giveOrder answers.
    enum Order : int { Refused = 0, Queued = 1, Sent = 2 };

    KVClickHandler() = default;
    // Marks every marker obsolete (the scene's purge takes them off their holes).
    ~KVClickHandler() override;
    KVClickHandler(const KVClickHandler&) = delete;
    KVClickHandler& operator=(const KVClickHandler&) = delete;

    // A click on a dig-site object; true when the click was used.
    bool handleClick(ClickObject* object);
    // Chooses the character for a click on that object.
    void selectCharacter(ClickObject* object);
    // Orders the selected character to a target: Refused, Queued or Sent.
    int giveOrder(ClickObject* target);
    // Rebuilds the hole markers from the surveyor's and the carrier's queues and
    // current targets.
    void refreshCheckmarks();
    // A marker on a hole, for the surveyor or the carrier; nothing for anything else.
    void addHoleCheckmark(ClickObject* object, bool forLucy);
    // Takes the next actionable entry of a boss's task queue; true when it started
    // something.
    bool processTaskQueue(KavrinCharacter* boss);

    KavrinCharacter* selectedCharacter = nullptr;
    QZ2::QZVector<QZ2::SmartPtr<QZ2::Sprite>> checkmarks;
};
