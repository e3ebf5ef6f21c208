/*
 * Adds the game's defaults and two values that are only read to the framework's settings. Writing
 * and copying go to the base alone, so showLink and visitUrl are not passed on by either.
 */
#include "game/shell/KavrinGameSettings.h"

#include "framework/core/PropertyNode.h"

KavrinGameSettings::KavrinGameSettings()
{
    fullscreen = true;
    musicVolume = 0.2f;
}

KavrinGameSettings::~KavrinGameSettings() = default;

KavrinGameSettings* KavrinGameSettings::of(QZ2::GameSettings* settings)
{
    return settings && settings->getTypeRecord()->isKindOf(kv::types::KavrinGameSettings)
               ? static_cast<KavrinGameSettings*>(settings)
               : nullptr;
}

void KavrinGameSettings::write(QZ2::PropertyNode& node)
{
    GameSettings::write(node);
}

void KavrinGameSettings::read(QZ2::PropertyNode& node)
{
    GameSettings::read(node);
    // A missing SHOWLINK keeps the present value. The comparison is exact: "False" or "0" still
    // counts as on.
    if (node.hasProperty("SHOWLINK")) {
        const std::string text = node.getString("SHOWLINK");
        showLink = !text.empty() && text != "false";
    }
    if (node.hasProperty("VISITURL"))
        visitUrl = node.getString("VISITURL");
}

void KavrinGameSettings::copyFrom(const QZ2::GameSettings& other)
{
    GameSettings::copyFrom(other);
}
