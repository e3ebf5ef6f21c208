#pragma once
// Moves its client along a polygon path at constant speed: the whole length in
// `duration`. Each update places the client for the time reached so far and then
// adds the frame's time, so positions lag one frame; segments of no length are
// passed over; the finish puts the client on the path's end (vertex 0 of a closed
// polygon). The path is retained.
// Main thread only.
#include "framework/core/SmartPtr.h"
#include "framework/scene/ModifierLocation.h"

namespace QZ2 {

class PolygonF;

class ModifierLocationPolygonicPath : public ModifierLocation {
    QZ2_OBJECT(types::ModifierLocationPolygonicPath)
public:
    ModifierLocationPolygonicPath(PolygonF* path, int durationMs);
    ~ModifierLocationPolygonicPath() override;

    void update(int elapsedMs) override;
    void finish() override;

    SmartPtr<PolygonF> path;
    double totalLength = 0.0;
    double travelled = 0.0;    // path distance where the client was last placed inside a segment
    double segmentStart = 0.0; // path distance of the current segment's first vertex
    int startVertex = 0;
    int segment = 0;           // index of the current segment's first vertex
    bool loop = false;         // restart from startVertex instead of finishing

private:
    [[nodiscard]] int vertexCount() const;
    [[nodiscard]] int edgeCount() const;
    void placeOnVertex(int index);
};

} // namespace QZ2
