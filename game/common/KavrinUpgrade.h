#pragma once
// One upgrade as the upgrades file defines it: its id, its type code (what rule it
// changes), its effect, its country and the image and texts the upgrade dialog
// shows. Once the player achieves it, the same object carries the world and day of
// that achievement.
//
// Built only by the object factory ("KavrinUpgrade") from a definition node; held
// by SmartPtr in the upgrade handler's lists and in the upgrade dialog. Main thread.
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/UTF8String.h"
#include "game/common/GameTypeRecords.h"

namespace QZ2 {
class PropertyNode;
}

class KavrinUpgrade : public QZ2::BaseObject {
    QZ2_OBJECT(kv::types::KavrinUpgrade)

public:
    // The type codes: the 1-based row of the "type" text (exact, case-sensitive).
    enum Type : int {
        TYPE_NONE = 0,
        TYPE_HANNAH = 1,
        TYPE_LUCY = 2,
        TYPE_LUCY_CAMERA = 3,
        TYPE_COOKIE = 4,
        TYPE_TOOLMAKER = 5,
        TYPE_DIGGER_WALK = 6,
        TYPE_DIGGER_DIG = 7,
        TYPE_SIFT = 8,
        TYPE_BRUSH = 9,
        TYPE_PICKER_PICK = 10,
        TYPE_DIGGER_EAT = 11,
        TYPE_DIGGER_DRINK = 12,
        TYPE_HOURGLASS = 13,
        TYPE_GUIDE = 14,
    };

    // The definition node; anything that is not a node reads as the empty node.
    explicit KavrinUpgrade(QZ2::PropertyNode* node);
    ~KavrinUpgrade() override = default;

    // The object itself.
    virtual KavrinUpgrade* getUpgrade() { return this; }

    // The type code of the text, 0 when it names no type.
    [[nodiscard]] static int typeOfText(const std::string& text);
    // The world number of a lower-case country text, 0 when it names none.
    [[nodiscard]] static int countryOfText(const std::string& text);

    std::string id;               // the node's name; the key kept in the progress file
    int type = TYPE_NONE;
    int effect = 0;               // units fixed by the rule that asks
    int country = 0;              // 1..7, 0 = no country
    bool persistent = false;      // kept with the definition; no rule reads it
    std::string image;            // image resource in section "upgrades"
    QZ2::UTF8String label;        // the text of the "label" key
    QZ2::UTF8String description;  // the text of the "desc" key
    int achievedCountry = 0;
    int achievedDay = 0;
    bool used = false;            // an upgrade marked used counts for nothing
    bool cheat = false;           // its level applies in every country
};
