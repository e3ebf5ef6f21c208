/*
 * Turns elapsed time into a distance along the polygon and moves the client to it, stepping edge
 * by edge from where the previous update stopped. segment, segmentStart and travelled describe one
 * position together, so whatever changes one has to change the others. Vertex indices are taken
 * modulo the vertex count, which lets segment run past the last vertex when the walk starts
 * further along or closes on itself.
 */
#include "framework/scene/ModifierLocationPolygonicPath.h"

#include <cmath>

#include "framework/core/PolygonF.h"

namespace QZ2 {

ModifierLocationPolygonicPath::ModifierLocationPolygonicPath(PolygonF* polygon, int durationMs)
    : ModifierLocation(durationMs, 0.0f, 0.0f), path(polygon)
{
    curve = linearCurve;
    if (!path)
        return;
    totalLength = path->getLength();
    if (vertexCount() > 0) {
        const PolygonPointF& start = path->points.items[startVertex % vertexCount()];
        startX = x = start.x;
        startY = y = start.y;
    }
}

ModifierLocationPolygonicPath::~ModifierLocationPolygonicPath() = default;

int ModifierLocationPolygonicPath::vertexCount() const { return path ? path->points.count : 0; }

int ModifierLocationPolygonicPath::edgeCount() const { return path ? path->getEdgeCount() : 0; }

void ModifierLocationPolygonicPath::placeOnVertex(int index)
{
    const PolygonPointF& p = path->points.items[index % vertexCount()];
    place(p.x, p.y);
}

void ModifierLocationPolygonicPath::update(int elapsedMs)
{
    // A loop restarts at distance zero and drops any time past the end. The second test catches a
    // duration of zero or less, where even the restarted time counts as over, so the division
    // below always has a positive divisor.
    if (elapsed >= duration) {
        if (loop) {
            segmentStart = travelled = 0.0;
            elapsed = 0;
            segment = startVertex;
        } else {
            finish();
        }
        if (elapsed >= duration)
            return;
    }
    const int n = vertexCount();
    if (n > 0) {
        const double target = static_cast<double>(elapsed) / static_cast<double>(duration) * totalLength;
        double remaining = target - travelled;
        // Never past the last edge, whatever the rounding of the summed lengths.
        while (remaining > 0.0 && segment - startVertex < edgeCount()) {
            const PolygonPointF& p = path->points.items[segment % n];
            const PolygonPointF& q = path->points.items[(segment + 1) % n];
            const float len = std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y));
            const double left = len - (travelled - segmentStart);
            // With edges of 15 and 10 and a target of 20, the first edge has 15 left, so the walk
            // moves on with 5 remaining; the second then gives t = (20 - 15) / 10 = 0.5. Edges of
            // almost no length are skipped too, as dividing by them would give a useless t.
            if (remaining > left || std::fabs(len) <= 0.001f) {
                ++segment;
                segmentStart += len;
                remaining -= left;
                travelled = segmentStart;
                place(q.x, q.y);
                continue;
            }
            const float t = static_cast<float>((target - segmentStart) / len);
            place(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t);
            travelled = target;
            break;
        }
    }
    elapsed += elapsedMs;
}

void ModifierLocationPolygonicPath::finish()
{
    ModifierFraction::finish();
    const int n = vertexCount();
    if (n == 0)
        return;
    placeOnVertex(path->isClosed ? 0 : n - 1);
}

} // namespace QZ2
