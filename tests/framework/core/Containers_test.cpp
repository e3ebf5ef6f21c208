/*
 * Checks the containers that the framework's ownership rests on: how QZVector grows, copies,
 * erases and reuses its buffer, and how SmartPtr counts references. Elements range from plain ints
 * to strings, texts and counted objects, because a buffer change that is harmless for ints can
 * break a string or lose a reference. Tracked makes object lifetimes visible by counting
 * destructor calls in an int that belongs to the test.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/Geometry.h"
#include "framework/core/Point.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/UTF8String.h"

namespace {

using QZ2::QZVector;
using QZ2::SmartPtr;

// The counter must outlive each Tracked that points to it, so the tests declare it before the
// objects and vectors.
class Tracked : public QZ2::BaseObject {
public:
    explicit Tracked(int* destroyed) : m_destroyed(destroyed) {}
    ~Tracked() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

// Capacity starts at 0, becomes 16 at the first push and doubles when full, so 17 pushes give 32.
// A copy gets exactly its source's count as capacity. Its next push doubles that, but to no less
// than 16: 5 becomes 16, not 10, and 20 becomes 40.
TEST(QZVector, GrowthRule)
{
    QZVector<int> v;
    EXPECT_EQ(v.capacity, 0);
    EXPECT_EQ(v.items, nullptr);
    for (int i = 0; i < 17; ++i)
        v.pushBack(i);
    EXPECT_EQ(v.capacity, 32);
    EXPECT_EQ(v.count, 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(v[i], i);

    QZVector<int> five;
    for (int i = 0; i < 5; ++i)
        five.pushBack(i);
    QZVector<int> copy(five);
    EXPECT_EQ(copy.capacity, 5);
    copy.pushBack(9);
    EXPECT_EQ(copy.capacity, 16);

    QZVector<int> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.pushBack(i);
    QZVector<int> copy20(twenty);
    EXPECT_EQ(copy20.capacity, 20);
    copy20.pushBack(1);
    EXPECT_EQ(copy20.capacity, 40);

    QZVector<int> empty;
    QZVector<int> copyOfEmpty(empty);
    EXPECT_EQ(copyOfEmpty.items, nullptr);
    EXPECT_EQ(copyOfEmpty.capacity, 0);
}

TEST(QZVector, StringsSurviveGrowthEraseAndInsert)
{
    // Short strings live inside the string object itself: relocating them by
    // their bytes would leave them pointing into the old buffer.
    QZVector<std::string> v;
    for (int i = 0; i < 40; ++i)
        v.pushBack("s" + std::to_string(i));
    // Ranges are half-open. After s0 goes, positions 10 and 11 hold s11 and s12, and these are
    // erased next. The two inserted strings then move the old position 3, s4, to 5, and s13 to 12.
    // The count runs 40, 39, 37, 39, 40.
    v.erase(0, 1); // from the front: re-buffers
    v.erase(10, 12);
    const std::string extra[] = {"x", "a long string that does not fit in the small buffer"};
    v.insert(3, extra, 2);
    v.pushBack(v[0]); // an element of the vector itself, while it grows
    ASSERT_EQ(v.count, 40);
    EXPECT_EQ(v[0], "s1");
    EXPECT_EQ(v[3], "x");
    EXPECT_EQ(v[4], extra[1]);
    EXPECT_EQ(v[5], "s4");
    EXPECT_EQ(v[11], "s10");
    EXPECT_EQ(v[12], "s13");
    EXPECT_EQ(v[39], "s1");
}

TEST(QZVector, SmartPointersAreRetainedAndReleased)
{
    int destroyed = 0;
    {
        QZVector<SmartPtr<Tracked>> v;
        Tracked* kept = new Tracked(&destroyed);
        SmartPtr<Tracked> hold(kept);
        for (int i = 0; i < 20; ++i)
            v.pushBack(SmartPtr<Tracked>(new Tracked(&destroyed)));
        // kept now has two references, hold and the vector's element, while the 20 other objects
        // live by the vector alone.
        v.pushBack(hold);
        EXPECT_EQ(kept->refCount(), 2);
        EXPECT_EQ(destroyed, 0); // growth moved the pointers without releasing

        v.erase(0, 2);
        EXPECT_EQ(destroyed, 2);
        const int capacity = v.capacity;
        Tracked** buffer = reinterpret_cast<Tracked**>(v.items);
        // Clearing destroys the 18 remaining objects that only the vector held, 20 in total with
        // the two erased; kept survives through hold. The buffer stays, so the next push needs no
        // allocation.
        v.clear();
        EXPECT_EQ(destroyed, 20);
        EXPECT_EQ(kept->refCount(), 1);
        EXPECT_EQ(v.capacity, capacity);
        v.pushBack(hold);
        EXPECT_EQ(reinterpret_cast<Tracked**>(v.items), buffer); // same buffer reused
    }
    EXPECT_EQ(destroyed, 21);
}

TEST(QZVector, RawPointersAreNotOwned)
{
    int destroyed = 0;
    Tracked object(&destroyed);
    // Gives the stack object a count of 1. If the vector released its raw pointers, the count
    // would reach 0 and the object would be deleted though it was never allocated with new.
    object.addRef();
    {
        QZVector<Tracked*> v;
        v.pushBack(&object);
        v.pushBack(&object);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object.refCount(), 1);
}

TEST(QZVector, RemoveTakesFirstMatchOnly)
{
    QZVector<int> v;
    for (int x : {1, 2, 3, 2, 4})
        v.pushBack(x);
    // A search without a match returns the end of the range, here 5, and removes nothing. A match
    // returns the position it was removed from.
    EXPECT_EQ(v.remove(0, v.count, 9), 5);
    EXPECT_EQ(v.count, 5);
    EXPECT_EQ(v.remove(0, v.count, 2), 1);
    ASSERT_EQ(v.count, 4);
    EXPECT_EQ(v[1], 3);
    EXPECT_EQ(v[2], 2);
    v.remove(0); // at a position
    EXPECT_EQ(v[0], 3);
    EXPECT_TRUE(v.removeValue(4)); // the last element
    EXPECT_FALSE(v.removeValue(4));
    EXPECT_EQ(v.count, 2);
}

TEST(QZVector, EraseFirstOfThreeRebuffersAndKeepsOrder)
{
    QZVector<std::string> v;
    v.pushBack("a");
    v.pushBack("b");
    v.pushBack("c");
    const std::string* before = v.items;
    // Returns the position of the first element after the erased ones. Erasing from the front
    // moves the rest to a new buffer, so pointers into the vector taken earlier are no longer
    // valid.
    EXPECT_EQ(v.erase(0, 1), 0);
    EXPECT_NE(v.items, before);
    ASSERT_EQ(v.count, 2);
    EXPECT_EQ(v[0], "b");
    EXPECT_EQ(v[1], "c");
    EXPECT_EQ(v.erase(1, 1), 1); // empty range
    EXPECT_EQ(v.count, 2);
}

TEST(QZVector, ResizeAndSizedConstruction)
{
    QZVector<QZ2::PointF> points;
    points.resize(3);
    ASSERT_EQ(points.count, 3);
    EXPECT_EQ(points[2].x, 0.0f);
    EXPECT_EQ(points.capacity, 16);
    points.resize(1);
    EXPECT_EQ(points.count, 1);
    EXPECT_EQ(points.capacity, 16);

    // A plain size creates that many elements with exactly that capacity, without the minimum of
    // 16; Reserve allocates room but creates no elements.
    QZVector<std::string> sized(4);
    EXPECT_EQ(sized.count, 4);
    EXPECT_EQ(sized.capacity, 4);
    QZVector<int> reserved(QZVector<int>::Reserve{8});
    EXPECT_EQ(reserved.count, 0);
    EXPECT_EQ(reserved.capacity, 8);
}

TEST(QZVector, TextsKeepTheirCountsThroughMoves)
{
    QZVector<QZ2::UTF8String> v;
    for (int i = 0; i < 20; ++i)
        v.pushBack(QZ2::UTF8String("\xC3\xA9" + std::to_string(i)));
    // length() counts characters, not bytes: the two-byte sequence counts as one and the digit as
    // the other.
    EXPECT_EQ(v[0].length(), 2); // counted before the vector grows
    v.erase(0, 1);
    ASSERT_EQ(v.count, 19);
    // The literal is split because a hex escape takes in every hex digit that follows, so the 1
    // would become part of it.
    EXPECT_EQ(v[0].text, "\xC3\xA9"
                         "1");
    EXPECT_EQ(v[18].length(), 3);
    v.clear();
    EXPECT_EQ(v.capacity, 32);
}

// The white default matters here: new elements must be constructed, as zero-filled memory would
// give a color of 0.
TEST(QZVector, ResizedPolygonPointsTakeTheirDefaults)
{
    QZVector<QZ2::PolygonPointF> points;
    points.resize(3);
    ASSERT_EQ(points.count, 3);
    for (const QZ2::PolygonPointF& p : points) {
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.color, 0xFFFFFFFFu);
        EXPECT_EQ(p.u, 0.0f);
        EXPECT_EQ(p.v, 0.0f);
    }
}

// big has room for 16, so one element fits and the buffer is kept.
TEST(QZVector, CopyAssignmentKeepsBufferWhenLargeEnough)
{
    QZVector<std::string> big;
    for (int i = 0; i < 10; ++i)
        big.pushBack(std::to_string(i));
    QZVector<std::string> small;
    small.pushBack("z");
    std::string* buffer = big.items;
    big = small;
    EXPECT_EQ(big.items, buffer);
    EXPECT_EQ(big.count, 1);
    EXPECT_EQ(big[0], "z");
    small = big;
    EXPECT_EQ(small.count, 1);
    const auto& same = big;
    big = same; // self-assignment changes nothing
    EXPECT_EQ(big[0], "z");
}

TEST(SmartPtr, AssigningTheHeldObjectKeepsItAlive)
{
    int destroyed = 0;
    SmartPtr<Tracked> p(new Tracked(&destroyed));
    EXPECT_EQ(p->refCount(), 1);
    Tracked* raw = p.get();
    // Releasing the old reference before taking the new one would drop the count from 1 to 0 and
    // destroy the object being assigned.
    p = raw;
    const auto& same = p;
    p = same;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(p->refCount(), 1);
    p = nullptr;
    EXPECT_EQ(destroyed, 1);
}

TEST(Point, DifferenceIsComponentWise)
{
    QZ2::PointF a(5, 7), b(2, 10);
    const QZ2::PointF d = a - b;
    EXPECT_FLOAT_EQ(d.x, 3);
    EXPECT_FLOAT_EQ(d.y, -3);
    EXPECT_EQ(QZ2::PointI().x, 0);
}

} // namespace
