#pragma once
// Reads of data values that refuse what the code cannot use. A refusal is one
// line naming the element (its class and name), its file, the key and the text,
// and leaves the target as it was.
#include <functional>
#include <string>

namespace QZ2 {

class PropertyNode;

// "Label 'TITLE' in 'properties/dialogs.xml'": the element `node` describes and
// the file its `key` was read from (the node's own file when the key has none).
[[nodiscard]] std::string describeDataElement(const PropertyNode& node, const std::string& key);

// The child's value as a float when it is present and finite. "nan", "inf" or a
// value past the float range is refused; true only when `target` was set.
bool readFiniteFloat(const PropertyNode& node, const std::string& key, float& target);

// The child's value as a whole number from `low` up when it is present and nothing
// else ("6o" and "sixty" are refused by name); true only when `target` was set.
bool readWholeNumber(const PropertyNode& node, const std::string& key, int low, int& target);
// The same read with the caller's own refusal: `refused` gets the text and says it.
bool readWholeNumber(const PropertyNode& node, const std::string& key, int low, int& target,
                     const std::function<void(const std::string& text)>& refused);

} // namespace QZ2
