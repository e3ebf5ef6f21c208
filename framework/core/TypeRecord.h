#pragma once
// Run-time class records. Every framework and game class has exactly one record:
// its name (without namespace or template arguments) and the null-terminated list
// of the records of its direct bases. Records are constant data, compared by
// address; the kind-of test walks them and never uses C++ RTTI, because the
// records deliberately list bases differently from the C++ classes.
#include <string_view>

namespace QZ2 {

struct TypeRecord {
    std::string_view name;
    const TypeRecord* const* parents; // null-terminated, never null itself

    // True when this record is `target` or reaches it through its parents,
    // searched depth-first in the order of the parent list.
    bool isKindOf(const TypeRecord* target) const;
    bool isKindOf(const TypeRecord& target) const { return isKindOf(&target); }
};

} // namespace QZ2

// Defines the record `Name` (in the current namespace) with the given parent
// records, e.g. QZ2_DEFINE_TYPE_RECORD(Sprite, &GameNode, &iRenderable).
#define QZ2_DEFINE_TYPE_RECORD(Name, ...)                                                   \
    inline constexpr const ::QZ2::TypeRecord* Name##_parents_[] = {__VA_ARGS__ __VA_OPT__(, ) \
                                                                       nullptr};               \
    inline constexpr ::QZ2::TypeRecord Name { #Name, Name##_parents_ }

// Records of the roots. The full table of the framework's records is in TypeRecords.h.
namespace QZ2::types {
QZ2_DEFINE_TYPE_RECORD(BaseObject);
QZ2_DEFINE_TYPE_RECORD(Interface);
} // namespace QZ2::types
