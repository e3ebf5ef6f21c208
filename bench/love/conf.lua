-- The window the bunnymark draws into: the size of ours, no vsync, nothing loaded
-- that the frames do not use.
function love.conf(t)
    t.identity = nil
    t.window.title = "bunnymark"
    t.window.width = 800
    t.window.height = 600
    t.window.vsync = 0
    t.window.msaa = 0
    t.window.highdpi = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
