#pragma once
// Laid-out characters of a bitmap-font text run.
#include "framework/core/Point.h"
#include "framework/core/QZVector.h"

namespace QZ2 {

// One laid-out character: (x, y) is the top-left corner of its glyph picture
// including the layer padding, relative to the line's origin.
class FontCharPosition : public PointF {
public:
    FontCharPosition() = default;
    FontCharPosition(float px, float py, float r, float pen, float trimmed)
        : PointF(px, py), right(r), nextPen(pen), trimmedRight(trimmed)
    {
    }

    float right = 0;        // right edge of the character's cell, padding included
    float nextPen = 0;      // pen position after the character
    float trimmedRight = 0; // `right` without the trailing padding, except for the run's last character
};

// The positions of a run, and in its own position part the run's extent: the
// largest `right`, `nextPen` and `trimmedRight` of its characters (x, y stay 0).
class FontCharPositions : public QZVector<FontCharPosition>, public FontCharPosition {
public:
    void append(const FontCharPosition& position)
    {
        pushBack(position);
        if (position.right > right)
            right = position.right;
        if (position.nextPen > nextPen)
            nextPen = position.nextPen;
        if (position.trimmedRight > trimmedRight)
            trimmedRight = position.trimmedRight;
    }
};

} // namespace QZ2
