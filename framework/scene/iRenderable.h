#pragma once
// The interface of drawable objects: the draw walk asks each visible node for it
// and lets the node draw itself through the pass's drawing context. Embedded in
// the implementing object, which hands it out through queryInterface.
// Main thread only.
#include "framework/core/BaseObject.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class Graphics;

class iRenderable : public Interface {
    QZ2_INTERFACE(types::iRenderable)
public:
    virtual void render(Graphics& graphics) = 0;
};

} // namespace QZ2
