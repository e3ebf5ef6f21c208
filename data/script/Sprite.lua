-- Helpers of sprites' script tables (class nbx.Sprite), built on the native
-- animation methods. Tables use milliseconds, degrees and alpha from 0 to 1.
nbx = nbx or {}
nbx.Sprite = nbx.Sprite or {}
local Sprite = nbx.Sprite

-- Runs the tables one after the other as a new chain.
function Sprite:sequence(steps)
    for i, step in ipairs(steps) do
        self:addSequentialAnimation(i == 1 and 1 or 0, step)
    end
end

-- Runs the tables (each may name its own "sprite") side by side, after what the
-- current chain holds; the next sequential table waits for the longest of them.
function Sprite:together(steps)
    self:beginSimultaneousAnimation()
    for _, step in ipairs(steps) do
        self:addSequentialAnimation(0, step)
    end
    self:endSimultaneousAnimation()
end

function Sprite:moveTo(x, y, duration, style)
    self:addSequentialAnimation(1, {x = x, y = y, duration = duration or 0, style = style})
end

function Sprite:fadeIn(duration)
    self:addSequentialAnimation(1, {visible = true, alpha = 0})
    self:addSequentialAnimation(0, {alpha = 1, duration = duration or 300})
end

function Sprite:fadeOut(duration)
    self:addSequentialAnimation(1, {alpha = 0, duration = duration or 300})
    self:addSequentialAnimation(0, {visible = false})
end

-- The centre of the sprite's shape in its parent's coordinates.
function Sprite:center()
    return self:left() + self:width() / 2, self:top() + self:height() / 2
end

-- Handed back last: a script cut short, even where it still reads as Lua, is told.
return Sprite
