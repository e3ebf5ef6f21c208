#pragma once
// Names that data files use for small enumerations, indexed by their number and
// searched by exact text (PropertyNode::getEnum). Constant data, any thread.
#include <array>
#include <string_view>

namespace QZ2 {

// Anchor kinds 0 to 8; kind 9, an explicit point, has no name.
inline constexpr std::array<std::string_view, 9> anchorNames = {
    "topleft", "top", "topright", "left", "center", "right", "bottomleft", "bottom", "bottomright",
};

// Frame directions 0 to 2 of sprites and frame modifiers.
inline constexpr std::array<std::string_view, 3> frameDirectionNames = {"forward", "backward", "switch"};

} // namespace QZ2
