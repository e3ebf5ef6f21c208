-- Helpers of every node's script table (class nbx.GameNode). Fields here replace
-- native methods of the same name, so only new names are defined.
nbx = nbx or {}
nbx.GameNode = nbx.GameNode or {}
local GameNode = nbx.GameNode

function GameNode:show()
    self:setVisible(true)
end

function GameNode:hide()
    self:setVisible(false)
end

function GameNode:toggleVisible()
    self:setVisible(not self:isVisible())
end

-- The node's position in root coordinates.
function GameNode:globalPosition()
    return self:parentX() + self:x(), self:parentY() + self:y()
end

-- A descendant reached by direct children's names, "panel/ok" for example.
function GameNode:path(names)
    local node = self
    for name in string.gmatch(names, "[^/]+") do
        node = node:child(name, false)
        if node == nil then
            return nil
        end
    end
    return node
end

-- Handed back last: a script cut short, even where it still reads as Lua, is told.
return GameNode
