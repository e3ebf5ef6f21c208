/*
 * Shows one or two requests of a hole as icons on a speech balloon. setHole makes the two icons
 * and has to run before showRequests, which chooses each icon's picture and place, then the
 * balloon's own image and offset. iconShown carries that choice to setVisibleWithIcons, which
 * switches balloon and icons together and tells the level when the balloon comes up.
 */
#include "game/objects/KavrinReqBalloon.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/scene/Sprite.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinRequest.h"
#include "game/objects/LevelSite.h"
#include "game/objects/SiteAssets.h"

namespace {
const QZ2::CreatorRegistration kCreator("KavrinReqBalloon", &QZ2::createFromNode<KavrinReqBalloon>);
} // namespace

KavrinReqBalloon::KavrinReqBalloon(const QZ2::PropertyNode* node) : ClickObject(node) {}

KavrinReqBalloon::KavrinReqBalloon(float x, float y, QZ2::Image* image) : ClickObject(x, y, image) {}

KavrinReqBalloon::~KavrinReqBalloon() = default;

bool KavrinReqBalloon::isRequestBalloon() { return true; }

ClickObject* KavrinReqBalloon::getOwner() { return hole; }

bool KavrinReqBalloon::isHoverable() { return true; }

bool KavrinReqBalloon::glowsOnHover() { return true; }

void KavrinReqBalloon::setHole(KavrinHole* owner)
{
    hole = owner;
    for (int i = 0; i < 2; ++i) {
        if (!icons[i]) {
            // The sifter's picture and place only fill the new icon; showRequests sets the real
            // ones before an icon is shown.
            icons[i] = new QZ2::Sprite(static_cast<float>(siteInt("DIGGER_REQBALLOON_REQ_SIFTER_ONEP_X")),
                                       static_cast<float>(siteInt("DIGGER_REQBALLOON_REQ_SIFTER_ONEP_Y")),
                                       siteImage("ITEM_SIFTER"));
            QZ2::GameNode::addChild(icons[i].get(), this);
        }
        iconShown[i] = false;
    }
    setVisibleWithIcons(false);
}

// Returns whether the balloon is up. A request without a picture still counts, so a balloon can
// show with an icon hidden.
bool KavrinReqBalloon::showRequests(int r1, int r2)
{
    const bool two = r1 >= 1 && r2 >= 1;
    bool shown = false;
    std::string iconName;
    const int codes[2] = {r1, r2};
    for (int i = 0; i < 2; ++i) {
        const int code = codes[i];
        iconShown[i] = false;
        if (code == RequestNothing)
            continue;
        shown = true;
        // A code without an icon (food and drink stand for their detail) leaves
        // its icon hidden rather than repeating another request's picture.
        const char* place = requestPlaceName(code);
        if (!place || !requestIconName(code, iconName) || !icons[i])
            continue;
        icons[i]->setImage(siteImage(iconName));
        iconShown[i] = true;
        // A lone sifter request reads DIGGER_REQBALLOON_REQ_SIFTER_ONEP_X and _Y; beside a second
        // request, the first icon takes TWOP_LEFT and the second TWOP_RIGHT.
        const char* layout = !two ? "ONEP" : (i == 0 ? "TWOP_LEFT" : "TWOP_RIGHT");
        const std::string key = std::string("DIGGER_REQBALLOON_REQ_") + place + "_" + layout;
        icons[i]->setPosition(static_cast<float>(siteInt(key + "_X")), static_cast<float>(siteInt(key + "_Y")));
    }

    std::string image;
    std::string offset;
    // The order of the cases matters: a pair that starts with a tool gets Lucy's large balloon
    // here, and only other pairs reach the general two-request balloon further down.
    if (r1 >= RequestSifter && r1 <= RequestMultiColourBottle && two) {
        image = "REQ_SPEECH_LUCY_2ITEM";
        offset = "LUCY_REQBALLOON_LARGE";
    } else if (r1 == RequestLucy) {
        // Lucy is called by the hole's highlight, never by a balloon.
        shown = false;
        image = iconName;
    } else if (r1 == RequestDigger || r1 == RequestPicker) {
        image = "REQ_SPEECH_HOLE";
        offset = "HOLE_REQBALLOON";
    } else if (two) {
        image = "REQ_SPEECH_2P";
        offset = "DIGGER_REQBALLOON_TWOP";
    } else if (r1 > 0 || (r2 >= RequestSifter && r2 <= RequestMultiColourBottle)) {
        image = "REQ_SPEECH_LEFT_1P";
        offset = "DIGGER_REQBALLOON_LEFT_ONEP";
    } else {
        image = "REQ_SPEECH_RIGHT_1P";
        offset = "DIGGER_REQBALLOON_RIGHT_ONEP";
    }
    // The offset is added to where the balloon stands now, so it has to be back at its base
    // position before each call, or it would wander further every time.
    if (!offset.empty())
        setPosition(getX() + static_cast<float>(siteInt(offset + "_X")), getY() + static_cast<float>(siteInt(offset + "_Y")));
    setImage(siteImage(image));
    setVisibleWithIcons(shown);
    return shown;
}

void KavrinReqBalloon::setVisibleWithIcons(bool shown)
{
    // Read before setVisible changes the flag, so the level is told only when a hidden balloon
    // appears, not when a visible one is refreshed.
    const bool comesUp = shown && !visible;
    setVisible(shown);
    for (int i = 0; i < 2; ++i) {
        if (icons[i])
            icons[i]->setVisible(shown && iconShown[i]);
    }
    // Told in this very moment: a score pop-up already rising through its place
    // (Lucy's note on a find, and the hole at once asks for a tool) must not be
    // drawn over it in the frame to come.
    if (comesUp)
        if (LevelSite* level = activeLevel())
            level->requestBalloonShown();
}

