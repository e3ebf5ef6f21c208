#pragma once
// The framework's small platform-bound functions: the platform's name, the program's
// version, key codes and key state, the one message-box routine through which every
// user-visible error goes, diagnostic output, display modes and the clipboard.
// All of them run on the main thread; they stand on the host layer (host/).
#include <string>
#include <vector>

#include "framework/core/UTF8String.h"

namespace QZ2 {

// The framework's key code, 0 to 76; 0 is a key the framework does not name.
// Letters, digits and other characters reach input listeners as characters.
using KeyCode = int;

namespace KeyCodes {
enum : KeyCode {
    None = 0, Backspace = 1, Tab = 2, Insert = 3, Delete = 4, Return = 5,
    Shift = 6, LeftShift = 7, RightShift = 8, Control = 9, LeftControl = 10, RightControl = 11,
    Alt = 12, LeftAlt = 13, RightAlt = 14, Pause = 15, Escape = 16, Space = 17, End = 18, Home = 19,
    Left = 20, Up = 21, Right = 22, Down = 23, PageDown = 24, PageUp = 25,
    Windows = 26, LeftWindows = 27, RightWindows = 28, Apps = 29, CapsLock = 30, NumLock = 31, ScrollLock = 32,
    Numpad0 = 33, Numpad9 = 42, NumpadMultiply = 43, NumpadAdd = 44, NumpadSeparator = 45, NumpadSubtract = 46,
    NumpadDecimal = 47, NumpadDivide = 48, Plus = 49, Comma = 50, Minus = 51, Period = 52,
    F1 = 53, F24 = 76, Count = 77,
};
} // namespace KeyCodes

namespace Platform {

// Held by the application as a member; it does no work.
class FindMemoryLeaks {
public:
    virtual ~FindMemoryLeaks() = default;
};

// "WIN": text constants fall back to their key + "_" + this name.
const std::string& getPlatformName();

// The program's file version "a.b.c.d"; empty when it has none.
UTF8String getVersionString();
// The text of a fixed file version from its two 32-bit halves; the last number keeps its low 12 bits.
std::string formatFileVersion(unsigned ms, unsigned ls);

// Whether the key of the code is held down now (as of the last window event handled).
bool isKeyDown(KeyCode code);
// The key code of a host virtual key (host/Keyboard.h), 0 for any key without one.
KeyCode translateKey(int virtualKey);
// The host virtual key of a code 0 to 76 (0 for code 0 and codes out of range).
int virtualKeyOf(KeyCode code);

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string toWideString(const std::string& utf8);

// Shows the warning box with one OK button (both texts UTF-8); 0 for OK, 2 Yes, 3 No, 1 anything else.
// A box the system could not open is not taken as seen: its text and caption wait
// (takeUnshownNotice) for the game to show them in its own window.
int showMessageBox(const std::string& text, const std::string& caption);

// While on (the game's run, whose window has a board for notices), a box is not
// opened by the system: it waits (takeUnshownNotice) for the game to show it in its
// own window, so that every warning over the game has the game's own look.
void setNoticesInWindow(bool on);
// Every notice still waiting, shown by the system's box: for the end of a run
// whose window could not show them (a start that failed, the last saves).
void showWaitingNoticesInSystemBox();

// A message box's text and caption that the system could not show.
struct Notice {
    std::string text;
    std::string caption;
};
[[nodiscard]] bool hasUnshownNotice();
// The oldest notice not shown yet, taken off the queue; text and caption empty when none waits.
Notice takeUnshownNotice();

// Set once the game's last saves begin (after its main loop): a save that fails then
// is lost as the game ends, and its message says so instead of that the game goes on.
void setEnding(bool ending);
// How a failed save ends its message: the game goes on without it, or is ending.
[[nodiscard]] std::string lostSaveTail();

// The outcome of the last save of `subject` (a file's path, the settings' key);
// `what` names what it holds for the player ("the list of players").
// `why` is the failure's cause ("cannot write in the folder ...: Permission denied").
void recordSaveResult(const std::string& subject, const std::string& what, bool saved, const std::string& why = {});
// What is not saved: the `what` of each subject whose last save failed, in the
// order they first failed. Empty when every last save went well.
[[nodiscard]] std::vector<std::string> unsavedData();
// The causes of those failures, each once, in the same order.
[[nodiscard]] std::vector<std::string> unsavedCauses();
// What ending the game now loses, as "a, b and c (why)": `work` first (the scene's
// own, which no save keeps; empty for none), then what the last saves failed to
// keep, with why they failed. Empty when nothing is lost.
[[nodiscard]] std::string describeLosses(const std::string& work);

// A fault that puts what the player keeps at risk (a save or settings write that
// failed, a saved file that could not be read). The text goes to the debug output
// every time; the message box (caption and text) only the first time its subject
// fails, and again only after faultMended for that subject: a write that fails on
// every frame or every slider step is told once. Subjects are free texts, usually
// the file's path.
// Faults of one `group` (free text; empty for none) are one problem to the player
// (every save failing in a folder that takes no writes): while one of them is told
// and not mended, the others are logged and count as told without a box of their own.
void reportFault(const std::string& subject, const std::string& text, const std::string& caption,
                 const std::string& group = {});
// The subject's last write or read went well: its next fault is told again.
void faultMended(const std::string& subject);
// Forgets every fault told and every save that failed: a new run of the game
// (several in one process, as tests do) has told and lost nothing yet.
void forgetFaults();

// While one lives, reported faults are counted instead of told one by one: at its
// end one debug line says how many there were (after the first one's own text), and
// the first one's box is shown with that count. For loops over many files (a large
// player list), so that one kind of fault does not give one line per file.
class FaultSummary {
public:
    explicit FaultSummary(std::string what);
    ~FaultSummary();
    FaultSummary(const FaultSummary&) = delete;
    FaultSummary& operator=(const FaultSummary&) = delete;

private:
    friend void reportFault(const std::string&, const std::string&, const std::string&, const std::string&);
    std::vector<std::string> m_subjects; // each subject reported, told with the one box
    std::string m_what;
    std::string m_firstText;
    std::string m_firstCaption;
    std::string m_firstSubject;
    std::string m_firstGroup;
    int m_count = 0;
    FaultSummary* m_outer = nullptr;
};

// While one lives, reported faults go to the debug output and count as told, but
// show no box: the caller tells them in words of its own (the quit question says
// what its saves could not keep).
class QuietFaults {
public:
    QuietFaults();
    ~QuietFaults();
    QuietFaults(const QuietFaults&) = delete;
    QuietFaults& operator=(const QuietFaults&) = delete;
};

// Writes title, "\n\t" and message (the message alone when the title is empty); no line end is added.
void debugLog(const std::string& title, const std::string& message);
// printf-style, truncated to 1024 bytes, passed to debugLog with an empty title.
void debugLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether the display offers width x height at the current mode's depth and frequency.
bool isDisplayModeAvailable(int width, int height);
// The primary display's size; false when it cannot be read.
bool getScreenSize(int& width, int& height);

std::string getClipboardText();
void setClipboardText(const std::string& text);

// Opens an http(s) address or an existing file with the desktop's program; false when refused or failed.
bool shellOpen(const std::string& target);

} // namespace Platform
} // namespace QZ2
