/*
 * Answers kind-of tests by recursion: the record itself first, then each parent's whole branch
 * until one matches.
 */
#include "framework/core/TypeRecord.h"

namespace QZ2 {

bool TypeRecord::isKindOf(const TypeRecord* target) const
{
    if (this == target)
        return true;
    for (const TypeRecord* const* parent = parents; *parent; ++parent) {
        if ((*parent)->isKindOf(target))
            return true;
    }
    return false;
}

} // namespace QZ2
