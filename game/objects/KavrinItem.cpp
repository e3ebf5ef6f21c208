/*
 * Handles clicks on the items Hannah fetches from the food and tool tables, and on the bin that
 * empties her hands. An item's name decides its station, its icon and the requests it answers. A
 * click in onPickUp puts the item into a free hand, sends her to its station, or queues it while
 * she is busy; the bin goes through discardItems instead. Both paths act on the holder found by
 * getHolder and share queueForHannah. Hiding an item through setShown asks its linked maker for
 * another.
 */
#include "game/objects/KavrinItem.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/Sprite.h"
#include "game/common/KVUpgradeHandler.h"
#include "game/objects/Hannah.h"
#include "game/objects/KavrinGenerator.h"
#include "game/objects/KavrinRequest.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteAssets.h"

namespace {

const QZ2::CreatorRegistration kCreator("KavrinItem", &QZ2::createFromNode<KavrinItem>);

constexpr std::string_view kBinName = "ITEM_BIN_COOKIE";

// The name prefix that marks the kind, its base icon, and the key passed to KVUpgradeHandler.
// Sandwich and apple share key 11, so one upgrade level changes both icons.
struct KindInfo {
    const char* prefix;
    const char* icon;
    int upgradeType; // 0: the icon never changes
};

// Indexed by kind.
constexpr std::array<KindInfo, 8> kKinds = {{
    {"", "", 0},
    {"ITEM_SIFTER", "OBJ_SIFTER", 8},
    {"ITEM_BRUSH", "OBJ_BRUSH", 9},
    {"ITEM_BOTTLE", "OBJ_BOTTLE", 0},
    {"ITEM_MEDICINE", "OBJ_MEDICINE", 0},
    {"ITEM_CANTEEN", "OBJ_CANTEEN", 12},
    {"ITEM_SANDWICH", "OBJ_SANDWICH", 11},
    {"ITEM_APPLE", "OBJ_APPLE", 11},
}};

// The order in which the prefixes are tested.
constexpr std::array<KavrinItem::Kind, 7> kPrefixOrder = {
    KavrinItem::Canteen, KavrinItem::Apple,    KavrinItem::Sandwich,   KavrinItem::Sifter,
    KavrinItem::Brush,   KavrinItem::Medicine, KavrinItem::SprayBottle,
};

// A text shorter than the prefix is compared whole and fails, so callers need no length check.
// Longer names match too: ITEM_APPLE2 starts with ITEM_APPLE.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isFoodOrDrinkName(std::string_view n)
{
    return startsWith(n, "ITEM_CANTEEN") || startsWith(n, "ITEM_SANDWICH") || startsWith(n, "ITEM_APPLE");
}

bool isToolName(std::string_view n)
{
    return startsWith(n, "ITEM_SIFTER") || startsWith(n, "ITEM_BRUSH") || startsWith(n, "ITEM_BOTTLE") ||
           startsWith(n, "ITEM_MEDICINE");
}

Hannah* levelHannah()
{
    LevelSite* level = activeLevel();
    return level ? level->hannah : nullptr;
}

} // namespace

KavrinItem::KavrinItem(const QZ2::PropertyNode* node) : ClickObject(node)
{
    // A missing or empty property, or the exact text "false", leaves the look off; any other text,
    // even "0", turns it on.
    if (node && node->hasProperty("highlight")) {
        const std::string value = node->getString("highlight");
        highlightLook = !value.empty() && value != "false";
    }
    if (!highlightLook)
        return;
    // A name of no known kind falls back to the item's own image. It must be fetched here, before
    // setImage below replaces it with the glow.
    QZ2::Image* look = iconImage();
    if (!look)
        look = getImage();
    lookSprite = new QZ2::Sprite(0.0f, 0.0f, look);
    QZ2::GameNode::addChild(lookSprite, this);
    lookSprite->setFrame(0);
    // The item itself shows the glow behind the icon: frame 0 plain, frame 1 lit.
    setImage(siteImage("OBJ_HIGHLIGHT"));
}

KavrinItem::~KavrinItem() = default;

bool KavrinItem::isItem() { return true; }

bool KavrinItem::isHoverable() { return true; }

bool KavrinItem::glowsOnHover() { return isBinItem(); }

// Returns true when the item goes into her hand here, and for the bin whatever discardItems did.
// False covers a refusal as well as a fetch that was only queued or started.
bool KavrinItem::onPickUp()
{
    if (isBinItem()) {
        discard();
        return true;
    }
    LevelSite* level = activeLevel();
    auto* h = static_cast<KavrinBoss*>(getHolder());
    if (!level || !h)
        return false;
    // Relies on the order of the level states: in any state after StateAllHolesFinished the click
    // is refused without a sound.
    if (level->state > LevelSite::StateAllHolesFinished)
        return false;
    const int station = getItemCategory();
    // On her way home with nothing to do she turns round for it at once.
    const bool turnsRound = h->walksWithNothingToDo() && h->getFreeHandCount() > 0 && !h->isAtStation(station);
    if (h->getMode() != 0 && !turnsRound) {
        // queueForHannah plays its own click or fail sound, so this branch adds one only for an
        // item she already carries or has queued.
        if (!h->isCarryingOrQueued(this))
            queueForHannah();
        else
            playSiteSound("SOUND_CHOOSE_FAIL");
        return false;
    }
    if (h->getFreeHandCount() > 0) {
        if (!h->isAtStation(station)) {
            queueForHannah();
            if (turnsRound)
                h->groundPoint = {h->getX(), h->getY()}; // she sets out from where she is
            h->goToStation(station);
            return false;
        }
        if (!isShown()) {
            // She waits at the table for it. Queued (even while she holds its earlier
            // copy), so that her arrival again at its landing takes it.
            if (!h->taskQueue.contains(this))
                h->addTask(this);
            h->setMode(3);
            return false;
        }
        h->addCarriedItem(this);
        playSiteSound("SOUND_HANNAH_PICKUP_ITEM");
        return true;
    }
    playSiteSound("SOUND_CHOOSE_FAIL");
    return false;
}

// Names on neither list, the bin among them, give -1.
int KavrinItem::getItemCategory()
{
    if (isFoodOrDrinkName(name))
        return KavrinBoss::StationFoodTable;
    if (isToolName(name))
        return KavrinBoss::StationToolTable;
    return -1;
}

// The first successful look-up is kept in holder. Food and drink match by prefix, tools and bins
// by their full name; any other name yields null unless a holder was already set.
KavrinCharacter* KavrinItem::getHolder()
{
    if (holder)
        return holder;
    static constexpr std::array<std::string_view, 6> kExact = {
        "ITEM_BIN_COOKIE", "ITEM_SIFTER", "ITEM_BRUSH", "ITEM_BIN_HANNAH", "ITEM_MEDICINE", "ITEM_BOTTLE"};
    bool hers = startsWith(name, "ITEM_APPLE") || startsWith(name, "ITEM_SANDWICH") || startsWith(name, "ITEM_CANTEEN");
    for (std::string_view exact : kExact)
        hers = hers || name == exact;
    // Looked up once she exists; a look-up before the camp is built is not kept.
    if (hers)
        holder = levelHannah();
    return holder;
}

// With the highlight look the item's own image is the glow, so the icon has to come from the child
// sprite.
QZ2::Image* KavrinItem::getIconImage() { return lookSprite ? lookSprite->getImage() : iconImage(); }

bool KavrinItem::isReady()
{
    KavrinCharacter* h = getHolder();
    return h && h->state != KavrinCharacter::StateWalking;
}

// Lighting up needs a level whose tutorial allows this target; switching off works without one.
// Items without the highlight look keep their frame.
void KavrinItem::setHighlighted(bool on)
{
    LevelSite* level = activeLevel();
    const bool glow = on && level && level->tutorialAllowsTarget(this);
    if (highlightLook)
        setFrame(glow ? 1 : 0);
}

// The detail counts only for food and drink: RequestFood with RequestApple accepts an apple but
// not a sandwich, while a sifter matches RequestSifter whatever the detail.
bool KavrinItem::matchesItemKind(int request, int detail)
{
    switch (request) {
    case RequestSifter:
        return name == "ITEM_SIFTER";
    case RequestBrush:
        return name == "ITEM_BRUSH";
    case RequestBottle:
    case RequestMultiColourBottle:
        return name == "ITEM_BOTTLE";
    case RequestFood:
        return (startsWith(name, "ITEM_APPLE") && detail == RequestApple) ||
               (startsWith(name, "ITEM_SANDWICH") && detail == RequestSandwich);
    case RequestDrink:
        return startsWith(name, "ITEM_CANTEEN") && detail == RequestCanteen;
    case RequestMedicine:
        return name == "ITEM_MEDICINE";
    default:
        return false;
    }
}

bool KavrinItem::isBinItem() { return name == kBinName; }

void KavrinItem::discard() { discardItems(true); }

void KavrinItem::sendHolderToBin()
{
    auto* h = static_cast<KavrinBoss*>(getHolder());
    // The wait at the table is ended first, because discardItems takes any non-zero mode as busy
    // and would then only queue the bin.
    if (h && h->getMode() == Hannah::ModeWaitingAtTable)
        h->setMode(Hannah::ModeAtRest);
    discardItems(false);
}

// While she is busy the bin is queued, at home her hands are emptied at once, and elsewhere the
// bin is queued and she walks home. answersClick governs the click and fail sounds only; the
// discard sound plays either way.
void KavrinItem::discardItems(bool answersClick)
{
    auto* h = static_cast<KavrinBoss*>(getHolder());
    if (!h)
        return;
    if (h->getMode() != 0) {
        if (!h->isCarrying(this) && !h->taskQueue.contains(this))
            queueForHannah(answersClick);
        else if (answersClick)
            playSiteSound("SOUND_CHOOSE_FAIL");
    } else if (h->isAtHome()) {
        // Tested before dropAllItems, while the count still tells whether there was anything to
        // throw away.
        if (h->getCarriedItemCount() > 0)
            playSiteSound("SOUND_HANNAH_DISCARD");
        h->dropAllItems();
    } else {
        queueForHannah(answersClick);
        const QZ2::Point_t<float> home = h->getHomePoint();
        // The third argument is the direction home along x: from x 300 to a home at 120 it is -1,
        // as it is when both are equal.
        h->walkTo(static_cast<int>(home.x), static_cast<int>(home.y), h->getX() < home.x ? 1 : -1, 0, -1, -1);
    }
}

// Each call with false asks the maker again, even if the item is already hidden. Showing and
// hiding both put out the glow.
void KavrinItem::setShown(bool show)
{
    shown = show;
    setVisible(show);
    // An item without a maker (a stray component) is simply not made again.
    if (!show && maker)
        static_cast<KavrinGenerator*>(maker.get())->makeItem(this);
    setHighlighted(false);
}

bool KavrinItem::isShown() { return shown; }

ClickObject* KavrinItem::getOrderTarget() { return getHolder(); }

ClickObject* KavrinItem::getLinkedObject() { return maker; }

// The link must be a KavrinGenerator, since setShown casts it without a check.
void KavrinItem::setLinkedObject(ClickObject* object) { maker = object; }

KavrinItem::Kind KavrinItem::kindFromName(const std::string& itemName)
{
    for (Kind kind : kPrefixOrder) {
        if (startsWith(itemName, kKinds[kind].prefix))
            return kind;
    }
    return None;
}

// Gives the bare prefix, so a suffix is lost on the way through kindFromName: ITEM_APPLE2 comes
// back as ITEM_APPLE.
void KavrinItem::nameFromKind(int kind, std::string& out)
{
    out = (kind >= Sifter && kind <= Apple) ? kKinds[kind].prefix : "";
}

void KavrinItem::iconName(std::string& out) const { out = kKinds[kindFromName(name)].icon; }

QZ2::Image* KavrinItem::iconImage() const
{
    const Kind kind = kindFromName(name);
    if (kind == None)
        return nullptr;
    std::string icon;
    iconName(icon);
    // A sifter at upgrade level 2 uses OBJ_SIFTER_UP2, at level 0 plain OBJ_SIFTER. Bottle and
    // medicine have type 0 and skip the look-up.
    if (const int type = kKinds[kind].upgradeType) {
        const int level = KVUpgradeHandler::get().upgradeLevel(type);
        if (level > 0)
            icon += "_UP" + std::to_string(level);
    }
    return siteImage(icon);
}

// Refuses what she already carries or has queued, and anything but the bin once the queue reaches
// her carrying limit: with a limit of 2 and 2 queued, a third item is turned away.
void KavrinItem::queueForHannah(bool answersClick)
{
    auto* h = static_cast<KavrinBoss*>(getHolder());
    if (!h)
        return;
    // The bin takes no hand: with both hands full and two items queued it is still
    // the way to empty them.
    const bool room = isBinItem() || h->queuedItemCount() < h->getMaxCarriedItems();
    const bool queued = room && !h->isCarrying(this) && !h->taskQueue.contains(this);
    if (queued)
        h->addTask(this);
    if (answersClick)
        playSiteSound(queued ? "SOUND_INGAME_CLICK" : "SOUND_CHOOSE_FAIL");
}
