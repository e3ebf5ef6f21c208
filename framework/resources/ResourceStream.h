#pragma once
// A music resource ("Stream"): a piece of music streamed from its file when
// first played, with its sync points. Its section holds it; the
// QZ2::SoundStream lives as long as the resource or whoever else retained it.
// Loads run as described in ResourceObject.
#include <string>

#include "framework/core/SmartPtr.h"
#include "framework/resources/ResourceObject.h"

namespace QZ2 {

class SoundStream;

class ResourceStream : public ResourceObject {
    QZ2_OBJECT(types::ResourceStream)
public:
    explicit ResourceStream(const PropertyNode* node);
    ~ResourceStream() override;

    void load() override;
    BaseObject* getData() override;
    void unload() override;
    void describe(std::string& out) const override;

    SmartPtr<SoundStream> stream;
    std::string syncPointsFile;
    float volume = 1.0f;
    float panning = 0.0f;
};

} // namespace QZ2
