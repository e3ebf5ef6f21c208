#pragma once
// A tool, a food or a drink lying on one of the camp's two tables, or the cook's
// bin. Hannah fetches items and brings them to holes, workers and Lucy; a taken item
// goes to its maker, which makes it again and flies it back. The item answers the
// request codes of holes and workers and names its own kind.
//
// Built by the object factory as a component of "TABLE_COOKIE", "TABLE_HANNAH" or
// the scene; the scene tree owns it. Item and maker hold each other: the level's
// unlinkTableItems breaks the cycle at teardown. Main thread only.
#include <string>

#include "framework/core/SmartPtr.h"
#include "game/objects/ClickObject.h"

namespace QZ2 {
class Image;
class PropertyNode;
class Sprite;
} // namespace QZ2

class KavrinBoss;

class KavrinItem : public ClickObject {
    QZ2_OBJECT(kv::types::KavrinItem)

public:
    enum Kind : int {
        None = 0,
        Sifter = 1,
        Brush = 2,
        SprayBottle = 3,
        Medicine = 4,
        Canteen = 5,
        Sandwich = 6,
        Apple = 7,
    };

    explicit KavrinItem(const QZ2::PropertyNode* node);
    ~KavrinItem() override;

    // ClickObject overrides.
    bool isItem() override;
    bool isHoverable() override;
    bool glowsOnHover() override;
    bool onPickUp() override;
    int getItemCategory() override;
    KavrinCharacter* getHolder() override;
    QZ2::Image* getIconImage() override;
    bool isReady() override;
    void setHighlighted(bool on) override;
    bool matchesItemKind(int request, int detail) override;
    bool isBinItem() override;
    void discard() override;
    void setShown(bool show) override;
    bool isShown() override;
    ClickObject* getOrderTarget() override;

    // New virtual operations: the maker that makes the item again.
    virtual ClickObject* getLinkedObject();
    virtual void setLinkedObject(ClickObject* object);

    // The kind of the first prefix the name begins with; None when none does.
    static Kind kindFromName(const std::string& name);
    // The name prefix of kind 1 .. 7.
    static void nameFromKind(int kind, std::string& out);
    // The icon name of the item's kind; empty for None.
    void iconName(std::string& out) const;
    // The icon with its upgrade look, or null for None.
    QZ2::Image* iconImage() const;
    // Queues the item as Hannah's task when she has room for it; a click is answered
    // with the click or the refusal sound.
    void queueForHannah(bool answersClick = true);
    // The day's end sends her to this bin: she waits at no table any more, and the
    // walk answers no click, so it makes no sound.
    void sendHolderToBin();

    // The bin's order, from a click or from the day's end.
    void discardItems(bool answersClick);

    KavrinBoss* holder = nullptr; // not held; found on first use
    bool holderLookedUp = false;
    QZ2::SmartPtr<QZ2::Sprite> lookSprite;
    bool shown = true;
    bool highlightLook = true;
    QZ2::SmartPtr<ClickObject> maker;
};
