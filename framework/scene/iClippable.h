#pragma once
// The interface of objects that clip their own drawing and their children. The
// draw walk pushes the clip object before the object draws, in the coordinates
// current at that point (those of the object's parent). Embedded in the
// implementing object, which hands it out through queryInterface.
// Main thread only.
#include "framework/core/BaseObject.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"

namespace QZ2 {

class PolygonF;

class iClippable : public Interface {
    QZ2_INTERFACE(types::iClippable)
public:
    // The clip outline (not retained for the caller), or null for none.
    virtual PolygonF* getClipObject() = 0;
    // Where the clip is kept, for an object whose getClipObject only reads it
    // there: the draw walk then reads it without a call. Null: ask getClipObject.
    virtual SmartPtr<PolygonF>* clipHolder() { return nullptr; }
};

} // namespace QZ2
