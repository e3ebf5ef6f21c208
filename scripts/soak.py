#!/usr/bin/env python3
"""Plays the real game for a while with random and guided input and watches it.

Started by scripts/soak.sh, which builds the game, starts a virtual X server and makes
a scratch home; this program starts the game on that display, sends input through
xdotool and fails (exit 1, one line saying why) on a crash, a sanitizer report, a
screen that stays the same for a minute under input, a day that does not end within
20 minutes, or resident memory that grows by more than a quarter after the first day
has begun.

The guide knows the screens by their buttons: each button's picture from the built
data folder is looked for where the layout puts it. Random input goes to the camp
during a day, to the day-end dialog and to what the guide does not know; the guide
leads through the name entry, the menu, the map, the stories and the day's start
dialogs back into a day, and answers "No" to every question, so the game is never
quit by a random click.
"""
import argparse
import hashlib
import os
import random
import re
import signal
import struct
import subprocess
import sys
import time
import zlib

SCREEN_W, SCREEN_H = 800, 600


# ---------------------------------------------------------------- pictures

_png_cache = {}


def read_png(path):
    if path not in _png_cache:
        _png_cache[path] = _read_png(path)
    return _png_cache[path]


def _read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG as (width, height, RGBA bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    pos, idat, width, height, ctype = 8, [], 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise ValueError(path + ": only 8-bit RGB or RGBA, not interlaced")
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    out = bytearray(height * stride)
    prev = bytearray(stride)
    for y in range(height):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if ftype == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif ftype == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif ftype == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif ftype == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        out[y * stride:(y + 1) * stride] = line
        prev = line
    if bpp == 3:
        rgba = bytearray(width * height * 4)
        rgba[0::4], rgba[1::4], rgba[2::4] = out[0::3], out[1::3], out[2::3]
        rgba[3::4] = b"\xff" * (width * height)
        out = rgba
    return width, height, bytes(out)


def write_png(path, width, height, rgb):
    rows = b"".join(b"\x00" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


class Frame:
    """One picture of the root window, from xwd: its pixels and their checksum."""

    def __init__(self, xwd):
        fields = struct.unpack(">25I", xwd[:100])
        header, width, height = fields[0], fields[4], fields[5]
        byte_order, bpp, stride, red_mask, ncolors = fields[7], fields[11], fields[12], fields[14], fields[19]
        if bpp != 32:
            raise ValueError("xwd: %d bits a pixel, 32 expected" % bpp)
        start = header + ncolors * 12
        self.width, self.height, self.stride = width, height, stride
        self.raw = xwd[start:start + height * stride]
        # A 32-bit pixel 0x00RRGGBB, stored least significant byte first or last.
        self.r, self.g, self.b = (2, 1, 0) if byte_order == 0 else (1, 2, 3)
        if red_mask != 0xff0000:
            self.r, self.b = self.b, self.r
        self.digest = hashlib.md5(self.raw).hexdigest()

    def pixel(self, x, y):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = y * self.stride + x * 4
            raw = self.raw
            return raw[i + self.r], raw[i + self.g], raw[i + self.b]
        return None

    def save(self, path):
        w, h = self.width, self.height
        packed = b"".join(self.raw[y * self.stride:y * self.stride + w * 4] for y in range(h))
        rgb = bytearray(w * h * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = packed[self.r::4], packed[self.g::4], packed[self.b::4]
        write_png(path, w, h, bytes(rgb))


class Button:
    """A button's picture where the layout puts it: its normal, hover and pressed frames."""

    def __init__(self, data, file, x, y, columns=4):
        width, height, rgba = read_png(os.path.join(data, file))
        fw = width // columns
        self.x, self.y, self.w, self.h = x, y, fw, height
        self.frames = []
        for col in range(min(columns, 3)):
            points = []
            for py in range(2, height - 2, 5):
                for px in range(2, fw - 2, 5):
                    i = (py * width + col * fw + px) * 4
                    if rgba[i + 3] == 255:
                        points.append((px, py, rgba[i], rgba[i + 1], rgba[i + 2]))
            self.frames.append(points)

    def centre(self):
        return self.x + self.w // 2, self.y + self.h // 2

    def shown(self, frame, dx, dy):
        """Whether the button is on screen near its place; a dialog that grows to fit its
        text moves its buttons by a few pixels, and the place found is kept."""
        for ox, oy in ((0, 0), (0, -4), (0, 4), (0, -8), (0, 8), (-4, 0), (4, 0)):
            if self.matches(frame, dx + self.x + ox, dy + self.y + oy):
                self.x, self.y = self.x + ox, self.y + oy
                return True
        return False

    def matches(self, frame, x, y):
        for points in self.frames:
            if not points:
                continue
            diff, n = 0, 0
            for px, py, r, g, b in points:
                p = frame.pixel(x + px, y + py)
                if p is not None:  # a button may reach past the window's edge
                    diff += abs(p[0] - r) + abs(p[1] - g) + abs(p[2] - b)
                    n += 1
                    if diff > 18 * 3 * len(points):
                        break
            if n * 2 >= len(points) and diff / (3 * n) < 18:
                return True
        return False


def centred(w, h):
    """The top left corner of a dialog of this size centred in the window."""
    return (SCREEN_W - w) // 2, (SCREEN_H - h) // 2


def load_buttons(data):
    def at(dialog_size, x, y):
        ox, oy = centred(*dialog_size)
        return ox + x, oy + y

    b = {}

    def add(name, file, pos):
        b[name] = Button(data, "gui/" + file, *pos)

    add("yesno.no", "button_no.png", at((480, 288), 262, 196))
    add("yesno.yes", "button_yes.png", at((480, 288), 50, 196))
    add("menu.resume", "button_resume.png", at((416, 448), 124, 84))
    add("menu.main", "button_main.png", at((416, 448), 124, 348))
    add("pause.resume", "button_resume.png", at((416, 220), 124, 140))
    add("start.play", "button_play.png", at((544, 320), 188, 242))
    add("end.tryagain", "button_tryagain.png", at((576, 440), 78, 356))
    add("end.mainmenu", "button_mainmenu.png", at((576, 440), 330, 356))
    add("help.ok", "button_ok.png", at((576, 470), 204, 390))
    add("settings.cancel", "button_cancel.png", at((480, 400), 252, 330))
    add("credits.ok", "button_ok.png", at((480, 420), 156, 346))
    add("scores.ok", "button_ok.png", at((576, 460), 204, 392))
    add("name.ok", "button_ok.png", (316, 332))  # laid out by its class, centred
    add("players.ok", "button_ok.png", at((480, 460), 156, 386))
    add("selection.play", "button_play.png", (600, 150))
    add("map.play", "button_play.png", (612, 540))
    add("story.skip", "button_skip.png", (40, 536))
    add("ancient.continue", "button_continue.png", (592, 536))
    add("trophy.ok", "button_ok.png", (612, 536))
    add("camp.menu", "button_menu.png", (660, 10))
    return b


# The screens in the order they are told apart (a dialog hides the scene under it), each
# with the buttons that show it and the one the guide clicks.
SCREENS = [
    ("name entry", ["name.ok"], None),
    ("question", ["yesno.no", "yesno.yes"], "yesno.no"),
    ("day end", ["end.tryagain", "end.mainmenu"], None),
    ("day start", ["start.play"], "start.play"),
    ("camp menu", ["menu.resume", "menu.main"], "menu.resume"),
    ("pause", ["pause.resume"], "pause.resume"),
    ("help", ["help.ok"], "help.ok"),
    ("settings", ["settings.cancel"], "settings.cancel"),
    ("credits", ["credits.ok"], "credits.ok"),
    ("high scores", ["scores.ok"], "scores.ok"),
    ("players", ["players.ok"], "players.ok"),
    ("day", ["camp.menu"], None),
    ("menu", ["selection.play"], "selection.play"),
    ("map", ["map.play"], "map.play"),
    ("story", ["story.skip"], "story.skip"),
    ("ancient map", ["ancient.continue"], "ancient.continue"),
    ("trophy room", ["trophy.ok"], "trophy.ok"),
]

KEYS = ["space", "Return", "Escape", "Tab", "BackSpace", "Left", "Right", "Up", "Down", "p", "a", "s", "z", "1",
        "2", "9", "m", "q", "Delete", "Home"]


# ---------------------------------------------------------------- the soak

class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.env = dict(os.environ, DISPLAY=args.display)
        self.buttons = load_buttons(args.data)
        self.out = args.out
        self.log = open(os.path.join(self.out, "soak.log"), "w", buffering=1)
        self.dx = self.dy = 0
        self.state, self.state_since = "starting", time.monotonic()
        self.days_entered = 0
        self.day_ends = 0
        self.start_seen = True
        self.day_since = None  # when the day at play was entered
        self.samples = []  # (seconds, rss kB, threads, fds)
        self.rss_base = None
        self.last_digest, self.digest_since, self.inputs_since = None, time.monotonic(), 0
        self.inputs = 0
        self.stderr_pos = 0
        self.shots = 0
        self.frame = None

    def note(self, text):
        stamp = time.monotonic() - self.t0 if hasattr(self, "t0") else 0.0
        self.log.write("%8.1f %s\n" % (stamp, text))

    def fail(self, reason):
        self.note("FAIL " + reason)
        self.finish(reason)

    # -- the game

    def start_game(self):
        self.err = open(self.args.stderr, "wb")
        self.game = subprocess.Popen([self.args.exe], cwd=os.path.dirname(self.args.exe), env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=self.err, start_new_session=True)
        self.t0 = time.monotonic()
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            self.check_alive()
            found = self.xdo(["search", "--onlyvisible", "--pid", str(self.game.pid)], capture=True)
            if found.strip():
                geometry = self.xdo(["getwindowgeometry", found.split()[0]], capture=True)
                m = re.search(r"Position: (-?\d+),(-?\d+)", geometry)
                if m:
                    self.dx, self.dy = int(m.group(1)), int(m.group(2))
                self.note("window at %d,%d" % (self.dx, self.dy))
                return
            time.sleep(0.5)
        self.fail("the game's window did not appear within 2 minutes")

    def check_alive(self):
        status = self.game.poll()
        if status is None:
            return
        self.scan_stderr()
        if status < 0:
            self.fail("the game died of signal %s after %.1f min" % (signal.Signals(-status).name, self.minutes()))
        self.fail("the game exited with status %d after %.1f min" % (status, self.minutes()))

    def scan_stderr(self):
        with open(self.args.stderr, "rb") as f:
            f.seek(self.stderr_pos)
            new = f.read()
        # Only whole lines; the rest is read again next time.
        cut = new.rfind(b"\n") + 1
        self.stderr_pos += cut
        for line in new[:cut].decode("utf-8", "replace").splitlines():
            if re.search(r"ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error:|Sanitizer:DEADLYSIGNAL", line):
                self.fail("sanitizer report in the game's stderr: " + line.strip()[:200] + " (" + self.args.stderr + ")")

    def minutes(self):
        return (time.monotonic() - self.t0) / 60.0

    # -- input

    def xdo(self, words, capture=False):
        r = subprocess.run(["xdotool"] + words, env=self.env, stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, text=True)
        return r.stdout if capture else ""

    def point(self, x, y):
        return [str(self.dx + x), str(self.dy + y)]

    def click(self, x, y, button=1, repeat=1):
        self.inputs += 1
        self.inputs_since += 1
        self.xdo(["mousemove"] + self.point(x, y) + ["click", "--repeat", str(repeat), "--delay", "60", str(button)])

    def drag(self, x1, y1, x2, y2):
        self.inputs += 1
        self.inputs_since += 1
        words = ["mousemove"] + self.point(x1, y1) + ["mousedown", "1"]
        steps = self.rng.randint(2, 6)
        for s in range(1, steps + 1):
            words += ["sleep", "0.03", "mousemove"] + self.point(x1 + (x2 - x1) * s // steps, y1 + (y2 - y1) * s // steps)
        words += ["sleep", "0.05", "mouseup", "1"]
        self.xdo(words)

    def key(self, name):
        self.inputs += 1
        self.inputs_since += 1
        self.xdo(["key", name])

    def type_text(self, text):
        self.inputs += 1
        self.inputs_since += 1
        self.xdo(["type", "--delay", "40", text])

    def random_input(self, area=(0, 0, SCREEN_W, SCREEN_H)):
        x0, y0, x1, y1 = area
        rx = lambda: self.rng.randrange(x0, x1)
        ry = lambda: self.rng.randrange(y0, y1)
        roll = self.rng.random()
        if roll < 0.55:
            self.click(rx(), ry())
        elif roll < 0.80:
            self.drag(rx(), ry(), rx(), ry())
        elif roll < 0.87:
            self.click(rx(), ry(), repeat=2)
        elif roll < 0.90:
            self.click(rx(), ry(), button=3)
        else:
            self.key(self.rng.choice(KEYS))

    def press(self, name):
        x, y = self.buttons[name].centre()
        self.click(x + self.rng.randint(-8, 8), y + self.rng.randint(-4, 4))

    # -- what is on screen

    def capture(self):
        r = subprocess.run(["xwd", "-root", "-silent"], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if r.returncode != 0 or len(r.stdout) < 100:
            self.check_alive()
            self.fail("xwd could not read the screen")
        self.frame = Frame(r.stdout)
        now = time.monotonic()
        if self.frame.digest != self.last_digest:
            self.last_digest, self.digest_since, self.inputs_since = self.frame.digest, now, 0
        elif now - self.digest_since >= self.args.stall and self.inputs_since > 0:
            path = self.screenshot("stall")
            self.fail("the screen stayed the same for %d s under %d inputs (state %s, %.1f min in; %s)" %
                      (now - self.digest_since, self.inputs_since, self.state, self.minutes(), path))
        return self.frame

    def classify(self, frame):
        for name, shows, _ in SCREENS:
            if all(self.buttons[b].shown(frame, self.dx, self.dy) for b in shows[:1]):
                return name
        return "other"

    def screenshot(self, tag):
        self.shots += 1
        path = os.path.join(self.out, "%03d-%05.1fmin-%s.png" % (self.shots, self.minutes(), tag.replace(" ", "_")))
        if self.frame:
            self.frame.save(path)
        self.note("screenshot " + path)
        return path

    # -- the guide

    def enter(self, state):
        now = time.monotonic()
        if state == self.state:
            return
        self.note("state %s -> %s (%.0f s in the last)" % (self.state, state, now - self.state_since))
        if state in ("day end", "day start", "menu", "map", "story"):
            self.start_seen = True
            self.day_since = None
        if state == "day end":
            self.day_ends += 1
            self.end_plan = self.rng.uniform(1.0, 6.0)
        self.state, self.state_since = state, now

    def count_day(self):
        """A day is entered when the camp has been at play for a while after a day's end
        or the shell's screens (the camp shows under its day start dialog too)."""
        if self.state == "day" and self.start_seen and time.monotonic() - self.state_since >= 8:
            self.start_seen = False
            self.days_entered += 1
            self.day_since = time.monotonic()
            self.note("day %d entered" % self.days_entered)
        if self.day_since is not None and time.monotonic() - self.day_since > self.args.day_limit * 60:
            path = self.screenshot("day_not_ending")
            self.fail("day %d has gone on for %.0f min without its end (state %s, %.1f min in; %s)" %
                      (self.days_entered, (time.monotonic() - self.day_since) / 60, self.state, self.minutes(), path))

    def act(self):
        """One step of input for the screen as last seen."""
        held = time.monotonic() - self.state_since
        s = self.state
        if s == "day":
            self.random_input()
        elif s == "day end":
            ta, mm = self.buttons["end.tryagain"], self.buttons["end.mainmenu"]
            if held < self.end_plan:
                # Hammer both buttons and the dialog, as an impatient player would.
                roll = self.rng.random()
                if roll < 0.3:
                    self.press("end.tryagain")
                elif roll < 0.45:
                    self.press("end.mainmenu")
                else:
                    self.random_input((ta.x - 60, ta.y - 200, mm.x + mm.w + 60, mm.y + mm.h + 20))
            else:
                self.press("end.tryagain" if self.rng.random() < 0.7 else "end.mainmenu")
        elif s == "name entry":
            # Its OK shows once a name is typed.
            if held > 0.5:
                self.press("name.ok") if self.rng.random() < 0.5 else self.key("Return")
        elif s == "camp menu":
            # The camp's own menu: sometimes played with, then left.
            if held < 4 and self.rng.random() < 0.5:
                self.random_input((190, 80, 610, 520))
            else:
                self.press("menu.resume" if self.rng.random() < 0.8 else "menu.main")
        elif s == "other":
            # Loading, fades, the name entry, the upgrade choice, the card game: clicks in
            # the middle, a name typed, the upgrade choice's first item.
            if held > 2:
                roll = self.rng.random()
                if roll < 0.05:
                    # The name entry, whose OK is greyed out until a name is typed.
                    self.type_text("Soak")
                    self.key("Return")
                elif roll < 0.2:
                    self.click(250, 250)
                else:
                    self.random_input((130, 70, 670, 530)) if self.rng.random() < 0.9 else self.key("Return")
        else:
            guide = dict((n, g) for n, _, g in SCREENS).get(s)
            if guide and held > 0.4:
                self.press(guide)

    # -- samples

    def sample(self):
        pid = self.game.pid
        try:
            with open("/proc/%d/status" % pid) as f:
                status = f.read()
            rss = int(re.search(r"VmRSS:\s+(\d+)", status).group(1))
            threads = int(re.search(r"Threads:\s+(\d+)", status).group(1))
            fds = len(os.listdir("/proc/%d/fd" % pid))
        except (OSError, AttributeError):
            self.check_alive()
            return
        t = time.monotonic() - self.t0
        self.samples.append((t, rss, threads, fds, self.state))
        self.note("sample rss %d kB, %d threads, %d fds, state %s, days %d, ends %d, inputs %d" %
                  (rss, threads, fds, self.state, self.days_entered, self.day_ends, self.inputs))
        if self.rss_base is None and self.days_entered > 0:
            self.rss_base = rss
        if self.rss_base is not None and rss > self.rss_base * (1 + self.args.growth):
            path = self.screenshot("growth")
            self.fail("resident memory grew from %d MB to %d MB (over %d%%) by %.1f min (%s)" %
                      (self.rss_base // 1024, rss // 1024, self.args.growth * 100, self.minutes(), path))

    def summary(self, verdict):
        rss = [s[1] for s in self.samples]
        base = self.rss_base if self.rss_base is not None else (rss[0] if rss else 0)
        rmax = max(rss) if rss else 0
        end = rss[-1] if rss else 0
        th = [s[2] for s in self.samples] or [0]
        fd = [s[3] for s in self.samples] or [0]
        growth = (rmax - base) * 100.0 / base if base else 0.0
        return ("soak %s: %.1f min, seed %d, %d days entered, %d day ends, %d inputs, RSS start/max/end %d/%d/%d MB "
                "(+%.0f%%; %d MB at launch), threads %d-%d, fds %d-%d, %d samples" %
                (verdict, self.minutes(), self.args.seed, self.days_entered, self.day_ends, self.inputs,
                 base // 1024, rmax // 1024, end // 1024, growth, (rss[0] if rss else 0) // 1024, min(th), max(th),
                 min(fd), max(fd), len(self.samples)))

    def finish(self, reason=None):
        if reason is None and self.game.poll() is None:
            # A clean quit, so that a leak check runs at exit.
            self.screenshot("last")
            self.game.send_signal(signal.SIGTERM)
            try:
                status = self.game.wait(timeout=self.args.quit_wait)
            except subprocess.TimeoutExpired:
                os.killpg(self.game.pid, signal.SIGKILL)
                self.game.wait()
                reason = "the game did not quit within %d s of SIGTERM" % self.args.quit_wait
            else:
                self.scan_stderr_all()
                if status != 0 and reason is None:
                    reason = "the game quit with status %d" % status
        elif self.game.poll() is None:
            os.killpg(self.game.pid, signal.SIGKILL)
            self.game.wait()
        line = self.summary("FAILED" if reason else "passed")
        self.note(line)
        if reason:
            print("soak FAILED: " + reason, flush=True)
        print(line, flush=True)
        sys.exit(1 if reason else 0)

    def scan_stderr_all(self):
        with open(self.args.stderr, "rb") as f:
            f.seek(self.stderr_pos)
            rest = f.read()
        self.stderr_pos += len(rest)
        for line in rest.decode("utf-8", "replace").splitlines():
            if re.search(r"ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error:|Sanitizer:DEADLYSIGNAL", line):
                self.finish_failed("sanitizer report in the game's stderr at exit: " + line.strip()[:200] +
                                   " (" + self.args.stderr + ")")

    def finish_failed(self, reason):
        line = self.summary("FAILED")
        self.note("FAIL " + reason)
        self.note(line)
        print("soak FAILED: " + reason, flush=True)
        print(line, flush=True)
        sys.exit(1)

    def run(self):
        self.start_game()
        end = self.t0 + self.args.minutes * 60
        next_sample = time.monotonic()
        next_look = time.monotonic()
        next_shot = time.monotonic() + self.args.shot_every
        next_print = time.monotonic() + 60
        while time.monotonic() < end:
            now = time.monotonic()
            self.check_alive()
            if now >= next_look:
                self.enter(self.classify(self.capture()))
                self.count_day()
                next_look = now + 1.5
            if now >= next_sample:
                self.sample()
                self.scan_stderr()
                next_sample = now + self.args.every
            if now >= next_shot:
                self.screenshot(self.state)
                next_shot = now + self.args.shot_every
            if now >= next_print:
                s = self.samples[-1] if self.samples else (0, 0, 0, 0, "")
                print("  %.0f min: %s, %d days entered, %d day ends, RSS %d MB, %d threads, %d fds" %
                      (self.minutes(), self.state, self.days_entered, self.day_ends, s[1] // 1024, s[2], s[3]),
                      flush=True)
                next_print = now + 60
            self.act()
            time.sleep(self.rng.uniform(0.05, 0.35))
        self.finish()


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--exe", required=True)
    p.add_argument("--data", required=True, help="the built data folder (for the buttons' pictures)")
    p.add_argument("--display", required=True)
    p.add_argument("--out", required=True, help="folder for the log and the screenshots")
    p.add_argument("--stderr", required=True, help="file for the game's stderr")
    p.add_argument("--minutes", type=float, default=10)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--every", type=float, default=5, help="seconds between samples")
    p.add_argument("--stall", type=float, default=60, help="seconds of an unchanged screen under input that fail")
    p.add_argument("--day-limit", type=float, default=20, help="minutes a day may go on without its end")
    p.add_argument("--growth", type=float, default=0.25, help="resident memory growth that fails")
    p.add_argument("--shot-every", type=float, default=120, help="seconds between kept screenshots")
    p.add_argument("--quit-wait", type=int, default=120)
    args = p.parse_args()
    os.makedirs(args.out, exist_ok=True)
    soak = Soak(args)

    def stop(signum, _):
        raise SystemExit("soak stopped by signal %d" % signum)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    try:
        soak.run()
    finally:
        game = getattr(soak, "game", None)
        if game is not None and game.poll() is None:
            os.killpg(game.pid, signal.SIGKILL)
            game.wait()


if __name__ == "__main__":
    main()
