-- The bunnymark's frames in this other engine, for comparison with bench_bunnymark:
-- the same 32 x 32 soft disc, the same motion and starting points, the same clear
-- colour, one love.graphics.draw a sprite (the engine batches them itself).
--   love bench/love [--sprites 1000,10000] [--frames 40] [--warmup 10] [--rounds 3]
-- Prints bench_bunnymark's table lines with the mode "love"; its ratios to the
-- device mode are left at 0 (there is no device mode here): the compare script
-- sets them against the raw-GL mode of the adjacent run.
local ffi = require("ffi")
ffi.cdef [[
typedef struct { long tv_sec; long tv_nsec; } kv_timespec;
int clock_gettime(int clock, kv_timespec* t);
typedef struct { long tv_sec; long tv_usec; } kv_timeval;
typedef struct { kv_timeval utime, stime; long maxrss, ixrss, idrss, isrss, minflt, majflt, nswap, inblock,
                 oublock, msgsnd, msgrcv, nsignals, nvcsw, nivcsw; } kv_rusage;
int getrusage(int who, kv_rusage* usage);
]]
local CLOCK_MONOTONIC, CLOCK_THREAD_CPUTIME_ID, RUSAGE_THREAD = 1, 3, 1
local ts = ffi.new("kv_timespec")
local function clockMs(which)
    ffi.C.clock_gettime(which, ts)
    return tonumber(ts.tv_sec) * 1e3 + tonumber(ts.tv_nsec) / 1e6
end
local usage = ffi.new("kv_rusage")
local function threadFaults()
    ffi.C.getrusage(RUSAGE_THREAD, usage)
    return tonumber(usage.minflt) + tonumber(usage.majflt)
end
local function peakMiB()
    local f = io.open("/proc/self/status")
    if not f then return 0 end
    local text = f:read("*a")
    f:close()
    return (tonumber(text:match("VmHWM:%s*(%d+)")) or 0) / 1024
end
local function resetPeak()
    local f = io.open("/proc/self/clear_refs", "w")
    if f then f:write("5") f:close() end
end

local W, H, SIDE, GRAVITY = 800, 600, 32, 0.5

local function softDisc()
    local data = love.image.newImageData(SIDE, SIDE)
    data:mapPixel(function(x, y)
        local dx, dy = x - 15.5, y - 15.5
        local r = math.sqrt(dx * dx + dy * dy) / 16
        local a = math.floor(math.min(math.max(1 - r, 0), 1) * 255) / 255
        return 0xF0 / 255, 0xD0 / 255, 0xB0 / 255, a
    end)
    local image = love.graphics.newImage(data)
    image:setFilter("linear", "linear")
    return image
end

-- The starting points of bench_bunnymark: the same linear congruential sequence.
local function startingBunnies(count)
    local seed = 12345
    local function nextValue()
        seed = (seed * 1664525 + 1013904223) % 4294967296
        return math.floor(seed / 256) / 16777216
    end
    local bunnies = {}
    for k = 1, count do
        local b = {}
        b.x = nextValue() * (W - SIDE)
        b.y = nextValue() * (H - SIDE) * 0.5
        b.vx = nextValue() * 10 - 5
        b.vy = nextValue() * 5
        bunnies[k] = b
    end
    return bunnies
end

local function step(b)
    b.x = b.x + b.vx
    b.y = b.y + b.vy
    b.vy = b.vy + GRAVITY
    if b.x > W - SIDE then
        b.vx = -b.vx
        b.x = W - SIDE
    elseif b.x < 0 then
        b.vx = -b.vx
        b.x = 0
    end
    if b.y > H - SIDE then
        b.vy = b.vy * -0.85
        b.y = H - SIDE
    elseif b.y < 0 then
        b.vy = 0
        b.y = 0
    end
end

local function options(args)
    local o = { sprites = { 1000, 10000 }, frames = 40, warmup = 10, rounds = 3 }
    local k = 1
    while k <= #args do
        local name, value = args[k], args[k + 1]
        if name == "--sprites" and value then
            o.sprites = {}
            for n in value:gmatch("[^,]+") do
                local count = tonumber(n)
                if not count or count < 1 or count > 50000 or count % 1 ~= 0 then
                    return nil, "sprite counts run from 1 to 50000: " .. n
                end
                o.sprites[#o.sprites + 1] = count
            end
        elseif (name == "--frames" or name == "--warmup" or name == "--rounds") and tonumber(value) then
            o[name:sub(3)] = tonumber(value)
        else
            return nil, "usage: love bench/love [--sprites 1000,10000] [--frames N] [--warmup N] [--rounds N]"
        end
        k = k + 2
    end
    return o
end

local function median(list)
    table.sort(list)
    local n = #list
    if n % 2 == 1 then return list[(n + 1) / 2] end
    return (list[n / 2] + list[n / 2 + 1]) / 2
end

function love.run()
    local o, problem = options(love.arg.parseGameArguments(arg))
    if not o then
        io.stderr:write(problem, "\n")
        return function() return 2 end
    end
    local image = softDisc()
    local draw = love.graphics.draw
    local clear = love.graphics.clear
    local present = love.graphics.present
    local function frame(bunnies)
        love.event.pump()
        for _ in love.event.poll() do end
        love.graphics.origin()
        clear(0x20 / 255, 0x30 / 255, 0x40 / 255, 1)
        for k = 1, #bunnies do
            local b = bunnies[k]
            step(b)
            draw(image, b.x - 0.5, b.y - 0.5)
        end
    end
    io.write(string.format("%d rounds of %d frames after %d warm-up frames; medians of the rounds' means; CPU is the main thread's\n",
        o.rounds, o.frames, o.warmup))
    io.write(string.format("%7s %-8s %9s %9s %9s %9s %6s %8s %8s %9s %9s %9s\n", "sprites", "mode", "cpu ms", "submit",
        "device", "frame ms", "calls", "faults", "peak MiB", "cpu/dev", "sub/dev", "frame/dev"))
    for _, count in ipairs(o.sprites) do
        local cpu, submit, device, wall, calls, faults, peak = {}, {}, {}, {}, 0, {}, 0
        for _ = 1, o.rounds do
            resetPeak()
            local bunnies = startingBunnies(count)
            for _ = 1, o.warmup do
                frame(bunnies)
                present()
            end
            local c, s, d, w = 0, 0, 0, 0
            local f0 = threadFaults()
            for _ = 1, o.frames do
                local t0, w0 = clockMs(CLOCK_THREAD_CPUTIME_ID), clockMs(CLOCK_MONOTONIC)
                frame(bunnies)
                local t1 = clockMs(CLOCK_THREAD_CPUTIME_ID)
                calls = love.graphics.getStats().drawcalls
                present()
                local t2, w2 = clockMs(CLOCK_THREAD_CPUTIME_ID), clockMs(CLOCK_MONOTONIC)
                c, s, d, w = c + (t2 - t0), s + (t1 - t0), d + (t2 - t1), w + (w2 - w0)
            end
            cpu[#cpu + 1], submit[#submit + 1] = c / o.frames, s / o.frames
            device[#device + 1], wall[#wall + 1] = d / o.frames, w / o.frames
            faults[#faults + 1] = (threadFaults() - f0) / o.frames
            peak = math.max(peak, peakMiB())
        end
        io.write(string.format("%7d %-8s %9.2f %9.2f %9.2f %9.2f %6d %8.0f %8.1f %9.3f %9.2f %9.3f\n", count, "love",
            median(cpu), median(submit), median(device), median(wall), calls, median(faults), peak, 0, 0, 0))
        io.flush()
    end
    return function() return 0 end
end
