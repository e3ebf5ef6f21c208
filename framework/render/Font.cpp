/*
 * Keeps a text run's extent current as characters are appended.
 */
#include "framework/render/Font.h"

#include <algorithm>

namespace QZ2 {

void FontCharPositions::add(const FontCharPosition& position)
{
    pushBack(position);
    // Each edge has its own maximum, as the last character need not reach furthest.
    right = std::max(right, position.right);
    nextPen = std::max(nextPen, position.nextPen);
    trimmedRight = std::max(trimmedRight, position.trimmedRight);
}

void FontCharPositions::reset()
{
    clear();
    right = 0.0f;
    nextPen = 0.0f;
    trimmedRight = 0.0f;
}

} // namespace QZ2
