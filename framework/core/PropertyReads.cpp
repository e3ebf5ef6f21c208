/*
 * Reads numbers from a node's children and writes the caller's variable only once the value has
 * passed its check, so a default set beforehand survives a missing key or a refused text. A
 * missing key is silent, while a present but unusable value is reported to the debug log or to the
 * caller's callback.
 */
#include "framework/core/PropertyReads.h"

#include <cmath>

#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/StringUtils.h"

namespace QZ2 {

std::string describeDataElement(const PropertyNode& node, const std::string& key)
{
    return node.typeName() + " '" + node.name() + "'" + inSourceFile(node.getProperty(key), &node);
}

bool readFiniteFloat(const PropertyNode& node, const std::string& key, float& target)
{
    if (!node.hasProperty(key))
        return false;
    const float read = node.getValue(key)->getFloat();
    if (std::isfinite(read)) {
        target = read;
        return true;
    }
    Platform::debugLog(std::string(), describeDataElement(node, key) + ": \"" + key + "\" " + node.getString(key) +
                                          " is no number; refused.\n");
    return false;
}

bool readWholeNumber(const PropertyNode& node, const std::string& key, int low, int& target,
                     const std::function<void(const std::string& text)>& refused)
{
    if (!node.hasProperty(key))
        return false;
    const std::string text = node.getString(key);
    int read = 0;
    // With low = 1, "5" is stored, while "0" parses but lies below the limit and goes to the
    // callback.
    if (parseWholeNumber(text, read) && read >= low) {
        target = read;
        return true;
    }
    refused(text);
    return false;
}

bool readWholeNumber(const PropertyNode& node, const std::string& key, int low, int& target)
{
    // The callback runs while target is still unchanged, so the value it prints is the one being
    // kept.
    return readWholeNumber(node, key, low, target, [&](const std::string& text) {
        Platform::debugLog(std::string(), describeDataElement(node, key) + ": \"" + key + "\" " + text +
                                              " is no whole number from " + intToString(low) + "; " +
                                              intToString(target) + " is kept.\n");
    });
}

} // namespace QZ2
