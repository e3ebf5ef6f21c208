#include "game/common/GameResources.h"

#include "framework/core/BasicProperties.h"
#include "framework/render/RendererD3D.h"
#include "framework/resources/ResourceManager.h"
#include "host/gpu/GpuDevice.h"

namespace {

// About a second at 60 frames a second: what a screen's or a day's first frames show is
// drawn by then, and a picture loaded and not drawn waits packed for its event (its first
// draw unpacks it, a few milliseconds).
constexpr int kPresentsBeforePacking = 60;
// About twenty seconds at 60 frames a second: a picture a day has shown and not drawn
// since (a dialog closed, a look for an event now over) is packed again and the
// driver's copy goes, so that a day holds what it shows now rather than everything it
// has shown; drawn again, it is unpacked.
constexpr int kPresentsBeforeRepackingInADay = 1200;

} // namespace

int gameConstant(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getInt(key) : 0;
}

std::string gameText(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getString(key) : std::string();
}

void queueSectionAndWait(const std::string& section)
{
    if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance) {
        resources->queueSection(section);
        resources->waitForSections();
    }
}

void packPicturesWhileUndrawn(bool inDay)
{
    if (kv::gpu::Device* device = QZ2::RendererD3D::currentDevice()) {
        device->packPicturesUndrawnFor(kPresentsBeforePacking);
        device->packPicturesNotDrawnFor(inDay ? kPresentsBeforeRepackingInADay : kPresentsBeforePacking);
    }
}
