/*
 * Holds one table's rows in rank order and converts them to and from a property node. insert finds
 * a row's rank by asking the rows in turn through isBeatenBy, so it relies on entries being in
 * order already. The node constructor takes rows as they come, so putInOrder has to follow it
 * before insert is used; the manager does this on load.
 */
#include "framework/app/HighScoreTable.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/PropertyFields.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"

namespace QZ2 {

HighScoreTable::HighScoreTable(bool descending_, int maxEntries_) : descending(descending_), maxEntries(maxEntries_) {}

// A table read back sets no bound of its own: only a "maxentries" in the node does.
HighScoreTable::HighScoreTable(PropertyNode& node) : maxEntries(-1)
{
    if (node.hasProperty("descending"))
        descending = node.getValue("descending")->getBool();
    if (node.hasProperty("lastscore"))
        lastScore = node.getValue("lastscore")->getInt();
    if (node.hasProperty("maxentries"))
        maxEntries = node.getValue("maxentries")->getInt();
    if (!node.hasProperty("entries"))
        return;
    for (const SmartPtr<AbstractProperty>& item : node.getVector("entries")->items()) {
        AbstractProperty* row = item->nodeOrEmpty();
        // Held at once, so an object of another kind is freed when it is dropped.
        const SmartPtr<BaseObject> object(ObjectFactory::get().createObject(row));
        if (!object || !object->isKindOf(types::HighScoreEntry)) {
            Platform::debugLog("", "Warning: a high-score row of type \"" + row->typeName() + "\" is skipped\n");
            continue;
        }
        entries.pushBack(SmartPtr<HighScoreEntry>(static_cast<HighScoreEntry*>(object.get())));
    }
}

void HighScoreTable::write(PropertyNode& node)
{
    node.addBool("descending", descending, true);
    addIntField(node, "maxentries", maxEntries);
    addIntField(node, "lastscore", lastScore);
    // The node constructor takes a node without "entries" as a table with no rows.
    if (entries.count == 0)
        return;
    auto* rows = new PropertyVector("entries");
    node.add(rows);
    for (const SmartPtr<HighScoreEntry>& entry : entries) {
        auto* row = new PropertyNode("", "");
        rows->add(row);
        entry->write(*row);
    }
}

int HighScoreTable::insert(SmartPtr<HighScoreEntry> entry)
{
    if (!entry)
        return -1;
    const bool limited = maxEntries > 0;
    for (int i = 0; i < entries.count; ++i) {
        // In a descending table this stops at the first row the new score equals or beats: 200
        // into 300, 200, 100 goes to position 1, above the old 200. In an ascending table it stops
        // at the first row the new score does not reach: 200 into 100, 200, 300 goes to position
        // 2, below the old 200.
        if (entries[i]->isBeatenBy(*entry) == descending) {
            entries.insert(i, entry);
            // The new row went in ahead of an older one, so the row dropped here is never the new
            // one.
            if (limited && entries.count > maxEntries)
                entries.remove(entries.count - 1);
            lastScore = i;
            return i;
        }
    }
    if (limited && entries.count >= maxEntries) {
        lastScore = -1;
        return -1;
    }
    entries.pushBack(entry);
    lastScore = entries.count - 1;
    return lastScore;
}

bool HighScoreTable::putInOrder()
{
    std::vector<SmartPtr<HighScoreEntry>> rows(entries.begin(), entries.end());
    const auto better = [this](const SmartPtr<HighScoreEntry>& a, const SmartPtr<HighScoreEntry>& b) {
        // The comparison is strict: of two equal scores neither is better, which the sort requires
        // and which leaves them in their old order.
        return descending ? a->score > b->score : a->score < b->score;
    };
    bool changed = !std::is_sorted(rows.begin(), rows.end(), better);
    if (changed)
        std::stable_sort(rows.begin(), rows.end(), better);
    if (maxEntries > 0 && static_cast<int>(rows.size()) > maxEntries) {
        rows.resize(static_cast<size_t>(maxEntries));
        changed = true;
    }
    if (!changed)
        return false;
    // rows holds references of its own, so the row objects outlive the clear.
    entries.clear();
    for (SmartPtr<HighScoreEntry>& row : rows)
        entries.pushBack(row);
    return true;
}

} // namespace QZ2
