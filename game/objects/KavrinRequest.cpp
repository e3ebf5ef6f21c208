/*
 * Turns a request code into the names needed to draw it, the icon picture and its place in the
 * balloon, by searching one table for both. The picture name can also carry an upgrade level read
 * at the moment of the call, so it may change during a game, while the place name stays fixed for
 * a code.
 */
#include "game/objects/KavrinRequest.h"

#include "game/common/KVUpgradeHandler.h"

namespace {
struct RequestIcon {
    int code;
    const char* image;
    const char* place;
    int upgradeType; // 0: no upgraded look
};

constexpr RequestIcon kIcons[] = {
    {RequestDigger, "REQ_SHOVEL", "SHOVEL", 7},
    {RequestPicker, "REQ_PICK", "PICK", 10},
    {RequestLucy, "REQ_LUCY", "LUCY", 0},
    {RequestSifter, "REQ_SIFTER", "SIFTER", 8},
    {RequestBrush, "REQ_BRUSH", "BRUSH", 9},
    {RequestBottle, "REQ_BOTTLE", "BOTTLE", 0},
    {RequestMultiColourBottle, "REQ_BOTTLE", "BOTTLE", 0},
    {RequestMedicine, "REQ_MEDICINE", "MEDICINE", 0},
    {RequestApple, "REQ_APPLE", "APPLE", 11},
    {RequestSandwich, "REQ_SANDWICH", "SANDWICH", 11},
    {RequestCanteen, "REQ_CANTEEN", "WATER", 12},
};

const RequestIcon* findIcon(int code)
{
    for (const RequestIcon& icon : kIcons) {
        if (icon.code == code)
            return &icon;
    }
    return nullptr;
}
} // namespace

bool requestIconName(int code, std::string& out)
{
    const RequestIcon* icon = findIcon(code);
    if (!icon)
        return false;
    out = icon->image;
    if (icon->upgradeType != 0) {
        // With level 2, RequestDigger gives "REQ_SHOVEL_UP2"; at level 0 it stays "REQ_SHOVEL".
        const int level = KVUpgradeHandler::get().upgradeLevel(icon->upgradeType);
        if (level > 0)
            out += "_UP" + std::to_string(level);
    }
    return true;
}

const char* requestPlaceName(int code)
{
    const RequestIcon* icon = findIcon(code);
    return icon ? icon->place : nullptr;
}
