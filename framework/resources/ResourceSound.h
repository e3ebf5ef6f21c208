#pragma once
// A sound-effect resource ("Sound"): a sample loaded whole, played with the
// declared volume, panning and pitch. Its section holds it; the QZ2::Sound lives
// as long as the resource or whoever else retained it. Loads run as described
// in ResourceObject.
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/resources/ResourceObject.h"

namespace QZ2 {

class Sound;

class ResourceSound : public ResourceObject {
    QZ2_OBJECT(types::ResourceSound)
public:
    explicit ResourceSound(const PropertyNode* node);
    ~ResourceSound() override;

    void load() override;
    BaseObject* getData() override;
    void unload() override;
    void describe(std::string& out) const override;

    SmartPtr<Sound> sound;
    float volume = 1.0f;
    float panning = 1.0f;
    float pitch = 1.0f;
};

} // namespace QZ2
