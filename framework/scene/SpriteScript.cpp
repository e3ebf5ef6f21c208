// The script side of sprites: the methods of "nbx.Sprite", animation tables
// turned into modifiers, and how those modifiers are chained.
#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "framework/core/Lua.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierDelegate.h"
#include "framework/scene/ModifierLocation.h"
#include "framework/scene/ModifierLua.h"
#include "framework/scene/ModifierRotation.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/ModifierVisible.h"
#include "framework/scene/ScriptAnimation.h"
#include "framework/scene/Sprite.h"

namespace QZ2 {

namespace {

// Animation tables give angles in degrees; the methods take radians.
constexpr float kDegrees = 0.017453292f;

Sprite* checkSprite(lua_State* L)
{
    return static_cast<Sprite*>(Lua::checkObject(L, 1, types::Sprite, "not a Sprite"));
}

// The sprite behind field `key` of the table at `table`, or `fallback` when the
// field is nil; a field that is no sprite's table raises an error naming the table.
Sprite* spriteField(lua_State* L, int table, const char* key, Sprite* fallback)
{
    lua_getfield(L, table, key);
    Sprite* sprite = fallback;
    if (!lua_isnil(L, -1))
        sprite = static_cast<Sprite*>(Lua::checkObjectAt(L, lua_gettop(L), table, types::Sprite, "not a Sprite"));
    lua_pop(L, 1);
    return sprite;
}

// Field `key` of the table at `table` as a number; false (value untouched) when nil.
bool numberField(lua_State* L, int table, const char* key, float& value)
{
    lua_getfield(L, table, key);
    const bool present = !lua_isnil(L, -1);
    if (present)
        value = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return present;
}

// {x, y} or two numbers starting at argument 2: fills x and y from the table's
// fields (keeping the given values for missing ones) or the two numbers.
void readPair(lua_State* L, float& px, float& py)
{
    if (lua_istable(L, 2)) {
        numberField(L, 2, "x", px);
        numberField(L, 2, "y", py);
        return;
    }
    px = static_cast<float>(luaL_checknumber(L, 2));
    py = static_cast<float>(luaL_checknumber(L, 3));
}

// --- methods -------------------------------------------------------------------

int addSequentialAnimation(lua_State* L)
{
    Sprite* self = checkSprite(L);
    Lua::checkCount(L, 3, "wrong number of arguments");
    const lua_Integer newChain = luaL_checkinteger(L, 2);
    luaL_checktype(L, 3, LUA_TTABLE);
    Sprite* sprite = spriteField(L, 3, "sprite", self);
    lua_getfield(L, 3, "duration");
    const auto duration = static_cast<int32_t>(lua_tointeger(L, -1));
    lua_pop(L, 1);

    if (newChain == 1)
        startScriptAnimationChain();
    if (Modifier* made = sprite->createAnimation(L, duration))
        scriptAnimation().current = made;
    return 0;
}

int beginSimultaneousAnimation(lua_State* L)
{
    checkSprite(L);
    Lua::checkCount(L, 1, "wrong number of arguments");
    ScriptAnimationState& state = scriptAnimation();
    state.inGroup = true;
    state.groupLast = nullptr;
    state.groupLongest = 0;
    return 0;
}

int endSimultaneousAnimation(lua_State* L)
{
    Sprite* self = checkSprite(L);
    Lua::checkCount(L, 1, "wrong number of arguments");
    ScriptAnimationState& state = scriptAnimation();
    SmartPtr<Modifier> join = new ModifierDelay(state.groupLongest);
    join->name = "endSimultaneousAnimation";
    join->options |= Modifier::Blocking;
    join->setClient(self);
    // A group that added nothing (or whose last modifier has left the tree) has
    // nothing to link after: the join goes under the chain instead.
    if (!insertAfterScriptAnimation(join, self)) {
        if (Modifier* chain = scriptAnimationChain())
            Modifier::addChild(join, chain);
    }
    state.current = join->parent ? join.get() : nullptr;
    state.inGroup = false;
    state.groupLast = nullptr;
    return 0;
}

int firstFrame(lua_State* L)
{
    Sprite* self = checkSprite(L);
    Lua::checkMaxCount(L, 1, "too many arguments");
    self->setFrame(0);
    return 0;
}

int frame(lua_State* L)
{
    lua_pushnumber(L, checkSprite(L)->getFrameIndex());
    return 1;
}

int frameCount(lua_State* L)
{
    lua_pushnumber(L, checkSprite(L)->getFrameCount());
    return 1;
}

int height(lua_State* L)
{
    lua_pushnumber(L, checkSprite(L)->getHeight());
    return 1;
}

int lastFrame(lua_State* L)
{
    Sprite* self = checkSprite(L);
    Lua::checkMaxCount(L, 1, "too many arguments");
    self->setFrame(self->getFrameCount() - 1);
    return 0;
}

int left(lua_State* L)
{
    lua_pushnumber(L, checkSprite(L)->getLeft());
    return 1;
}

int rotation(lua_State* L)
{
    lua_pushnumber(L, checkSprite(L)->rotation);
    return 1;
}

int setAnchorPoint(lua_State* L)
{
    Sprite* self = checkSprite(L);
    const int count = lua_gettop(L);
    if (count == 2 && lua_istable(L, 2)) {
        float px = self->anchor.point.x;
        float py = self->anchor.point.y;
        readPair(L, px, py);
        self->setAnchorPoint(px, py);
    } else if (count == 2) {
        self->setAnchor(luaL_checkoption(L, 2, nullptr, AnchorPoint::names));
    } else if (count == 3) {
        float px = 0.0f;
        float py = 0.0f;
        readPair(L, px, py);
        self->setAnchorPoint(px, py);
    } else {
        luaL_argerror(L, count < 2 ? count + 1 : 4, "wrong number of arguments");
    }
    return 0;
}

int setFrame(lua_State* L)
{
    Sprite* self = checkSprite(L);
    Lua::checkMaxCount(L, 2, "too many arguments");
    self->setFrame(static_cast<int32_t>(luaL_checkinteger(L, 2)));
    return 0;
}

int setObsolete(lua_State* L)
{
    Sprite* self = checkSprite(L);
    Lua::checkMaxCount(L, 1, "too many arguments");
    self->setObsolete(true);
    return 0;
}

int setRotation(lua_State* L)
{
    Sprite* self = checkSprite(L);
    Lua::checkMaxCount(L, 2, "too many arguments");
    self->setRotation(static_cast<float>(luaL_checknumber(L, 2)));
    return 0;
}

int setScale(lua_State* L)
{
    Sprite* self = checkSprite(L);
    Lua::checkMaxCount(L, 3, "too many arguments");
    float sx = 1.0f;
    float sy = 1.0f;
    if (lua_gettop(L) == 2 && !lua_istable(L, 2)) {
        sx = sy = static_cast<float>(luaL_checknumber(L, 2));
    } else if (lua_gettop(L) >= 2) {
        sx = self->scaleX;
        sy = self->scaleY;
        readPair(L, sx, sy);
    }
    self->setScaleX(sx);
    self->setScaleY(sy);
    return 0;
}

int setSkew(lua_State* L)
{
    Sprite* self = checkSprite(L);
    Lua::checkMaxCount(L, 3, "too many arguments");
    luaL_checkany(L, 2);
    float kx = self->skewX;
    float ky = self->skewY;
    readPair(L, kx, ky);
    self->setSkewX(kx);
    self->setSkewY(ky);
    return 0;
}

int top(lua_State* L)
{
    lua_pushnumber(L, checkSprite(L)->getTop());
    return 1;
}

int width(lua_State* L)
{
    lua_pushnumber(L, checkSprite(L)->getWidth());
    return 1;
}

const luaL_Reg kMethods[] = {
    {"addSequentialAnimation", &addSequentialAnimation},
    {"beginSimultaneousAnimation", &beginSimultaneousAnimation},
    {"endSimultaneousAnimation", &endSimultaneousAnimation},
    {"firstFrame", &firstFrame},
    {"frame", &frame},
    {"frameCount", &frameCount},
    {"height", &height},
    {"lastFrame", &lastFrame},
    {"left", &left},
    {"rotation", &rotation},
    {"setAnchorPoint", &setAnchorPoint},
    {"setFrame", &setFrame},
    {"setObsolete", &setObsolete},
    {"setRotation", &setRotation},
    {"setScale", &setScale},
    {"setSkew", &setSkew},
    {"top", &top},
    {"width", &width},
    {nullptr, nullptr},
};

// A rotation to `radians`: interpolated over the duration, or set when its turn comes.
// A step of a script animation takes its start when it begins, not when the
// script gave its table: a step of a chain starts where the step before it left
// the sprite, and relative values count from there. A step that begins while an
// earlier step of the same kind on the same sprite is still under way (the
// animation given again mid-way) takes over: the earlier one stops where it
// stands and the steps that were to follow it are dropped, so it never drags the
// sprite back nor hides it afterwards.
template <class Base>
class ScriptStep final : public Base {
public:
    using Begin = std::function<void(Base&, Sprite&)>;

    template <class... Args>
    explicit ScriptStep(Begin onBegin, Args&&... args) : Base(std::forward<Args>(args)...), begin(std::move(onBegin))
    {
    }

    void update(int elapsedMs) override
    {
        start();
        Base::update(elapsedMs);
    }
    void finish() override
    {
        start();
        Base::finish();
    }

private:
    void start()
    {
        if (begun)
            return;
        begun = true;
        GameNode* node = this->client;
        if (!node || !node->isKindOf(types::Sprite))
            return;
        for (Modifier* other : node->clientModifiers) {
            auto* earlier = dynamic_cast<ScriptStep*>(other);
            if (earlier && earlier != this && earlier->begun && !earlier->isFinished() && !earlier->removed &&
                sharesWith(*earlier))
                earlier->setRemoved(true); // stops where it stands, with the steps that were to follow it
        }
        begin(*this, *static_cast<Sprite*>(node));
    }

    // Whether the two change something in common; moves share an axis.
    bool sharesWith(const Base& other) const
    {
        if constexpr (std::is_base_of_v<ModifierLocation, Base>)
            return (this->moveX && other.moveX) || (this->moveY && other.moveY);
        else if constexpr (std::is_base_of_v<ModifierAxisPair, Base>)
            return (this->applyX && other.applyX) || (this->applyY && other.applyY);
        else
            return true;
    }

    Begin begin;
    bool begun = false;
};

Modifier* makeRotation(Sprite* sprite, int32_t durationMs, float radians, bool relative)
{
    const float target = relative ? sprite->rotation + radians : radians;
    if (durationMs == 0)
        return new ModifierMethodParam<Sprite, float>(sprite, &Sprite::setRotation, 0, target);
    return new ScriptStep<ModifierRotation>(
        [relative, radians](ModifierRotation& turn, Sprite& turned) {
            turn.startAngle = turn.angle = turned.rotation;
            if (relative)
                turn.endAngle = turned.rotation + radians;
        },
        durationMs, sprite->rotation, target);
}

} // namespace

const luaL_Reg* Sprite::scriptMethods() { return kMethods; }

Modifier* Sprite::attachScriptAnimation(int32_t durationMs, Sprite* sprite, Modifier* modifier)
{
    SmartPtr<Modifier> held = modifier; // discarded when it finds no place
    ScriptAnimationState& state = scriptAnimation();
    modifier->setClient(sprite);
    if (!(state.inGroup && insertAfterScriptAnimation(modifier, sprite))) {
        Modifier* chain = scriptAnimationChain();
        if (!chain || !Modifier::addChild(modifier, chain))
            return nullptr;
    }
    if (state.inGroup) {
        state.groupLast = modifier;
        state.groupLongest = std::max(state.groupLongest, durationMs);
    }
    return modifier;
}

Modifier* Sprite::createAnimation(lua_State* L, int32_t durationMs)
{
    const int table = lua_gettop(L);
    luaL_checktype(L, table, LUA_TTABLE);
    // Checked before anything is made, so a bad table leaves no half animation.
    Sprite* target = spriteField(L, table, "target", this);

    Modifier* last = nullptr;
    auto attach = [&](Modifier* modifier) {
        if (Modifier* placed = attachScriptAnimation(durationMs, this, modifier))
            last = placed;
    };

    std::string style;
    lua_getfield(L, table, "style");
    if (lua_isstring(L, -1))
        style = lua_tostring(L, -1);
    lua_pop(L, 1);

    float tx = getX();
    float ty = getY();
    float dx = 0.0f;
    float dy = 0.0f;
    const bool hasX = numberField(L, table, "x", tx);
    const bool hasY = numberField(L, table, "y", ty);
    const bool hasDx = numberField(L, table, "dx", dx);
    const bool hasDy = numberField(L, table, "dy", dy);
    const bool move = hasX || hasY || hasDx || hasDy;
    if (move) {
        SmartPtr<ModifierLocationLine> line = createMoveModifier(tx + dx, ty + dy, durationMs, style);
        // Where the table gave no "x" or "y", the step keeps the axis where it finds
        // it; an axis the table does not name at all is left to other steps.
        auto* step = new ScriptStep<ModifierLocationLine>(
            [hasX, hasY, ax = tx, ay = ty, dx, dy](ModifierLocationLine& moving, Sprite& moved) {
                moving.startX = moving.x = moved.getX();
                moving.startY = moving.y = moved.getY();
                moving.targetX = (hasX ? ax : moving.startX) + dx;
                moving.targetY = (hasY ? ay : moving.startY) + dy;
            },
            durationMs, line->startX, line->startY, line->targetX, line->targetY, line->curve);
        step->moveX = hasX || hasDx;
        step->moveY = hasY || hasDy;
        attach(step);
    }

    float value = 0.0f;
    if (numberField(L, table, "alpha", value))
        attach(new ScriptStep<ModifierAlpha>([](ModifierAlpha& fade, Sprite& faded) { fade.startAlpha = faded.alpha; },
                                             durationMs, alpha, static_cast<int>(value * 255.0f)));
    if (numberField(L, table, "rotation", value))
        attach(makeRotation(this, durationMs, value * kDegrees, false));
    if (numberField(L, table, "drotation", value))
        attach(makeRotation(this, durationMs, value * kDegrees, true));

    float kx = skewX;
    float ky = skewY;
    bool skewsX = false;
    bool skewsY = false;
    if (numberField(L, table, "skew", value)) {
        kx = ky = value * kDegrees;
        skewsX = skewsY = true;
    }
    for (const char* key : {"skewx", "skewX"}) {
        if (numberField(L, table, key, value)) {
            kx = value * kDegrees;
            skewsX = true;
        }
    }
    for (const char* key : {"skewy", "skewY"}) {
        if (numberField(L, table, key, value)) {
            ky = value * kDegrees;
            skewsY = true;
        }
    }
    if (skewsX || skewsY) {
        // An axis the table does not name keeps the skew it has when the step begins.
        auto* step = new ScriptStep<ModifierSkew>(
            [](ModifierSkew& skewing, Sprite& skewed) {
                skewing.startX = skewed.skewX;
                skewing.startY = skewed.skewY;
            },
            durationMs, skewX, skewY, kx, ky, style == "easeInOut");
        step->applyX = skewsX;
        step->applyY = skewsY;
        attach(step);
    }

    lua_getfield(L, table, "frame");
    if (lua_isnumber(L, -1))
        attach(new ModifierMethodParam<Sprite, int>(this, &Sprite::setFrame, 0,
                                                     static_cast<int>(lua_tointeger(L, -1))));
    lua_pop(L, 1);

    lua_getfield(L, table, "visible");
    if (!lua_isnil(L, -1))
        attach(new ModifierVisible(lua_toboolean(L, -1) != 0));
    lua_pop(L, 1);

    lua_getfield(L, table, "call");
    if (lua_isfunction(L, -1))
        attach(new ModifierLuaFunction(luaL_ref(L, LUA_REGISTRYINDEX)));
    else
        lua_pop(L, 1);

    lua_getfield(L, table, "command");
    if (lua_isstring(L, -1))
        attach(new ModifierLuaSendCommand(target, lua_tostring(L, -1), this));
    lua_pop(L, 1);

    if (numberField(L, table, "delay", value))
        attach(new ModifierDelay(static_cast<int>(value)));
    return last;
}

} // namespace QZ2
