/*
 * Wraps the host's keyboard, version, message box, log, display, clipboard and shell calls, and
 * decides how troubles reach the player. A fault goes through reportFault, which logs it, folds it
 * into the innermost FaultSummary or shows it once until faultMended clears its subject. Boxes end
 * in showMessageBox, which asks the host or puts the text in the notice queue for later. Failed
 * saves are recorded apart, by subject, and turned into text by describeLosses. Only the notice
 * queue has a lock; the fault and save records have none, so their calls must not overlap between
 * threads.
 */
#include "framework/core/Platform.h"
#include "framework/core/PlatformNotice.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "host/DebugOutput.h"
#include "host/Keyboard.h"
#include "host/MessageBox.h"
#include "host/ShellOpen.h"
#include "host/System.h"

namespace QZ2::Platform {

namespace {

namespace vk = kv::host::vk;

// Code to virtual key, for codes 0 to 76. The Windows key (26) reads the left one.
constexpr std::array<int, KeyCodes::Count> kVirtualKeys = [] {
    // Codes not set below stay 0, which is also virtualKeyOf's answer for a code out of range.
    std::array<int, KeyCodes::Count> t{};
    t[KeyCodes::Backspace] = vk::Back;
    t[KeyCodes::Tab] = vk::Tab;
    t[KeyCodes::Insert] = vk::Insert;
    t[KeyCodes::Delete] = vk::Delete;
    t[KeyCodes::Return] = vk::Return;
    t[KeyCodes::Shift] = vk::Shift;
    t[KeyCodes::LeftShift] = vk::LeftShift;
    t[KeyCodes::RightShift] = vk::RightShift;
    t[KeyCodes::Control] = vk::Control;
    t[KeyCodes::LeftControl] = vk::LeftControl;
    t[KeyCodes::RightControl] = vk::RightControl;
    t[KeyCodes::Alt] = vk::Alt;
    t[KeyCodes::LeftAlt] = vk::LeftAlt;
    t[KeyCodes::RightAlt] = vk::RightAlt;
    t[KeyCodes::Pause] = vk::Pause;
    t[KeyCodes::Escape] = vk::Escape;
    t[KeyCodes::Space] = vk::Space;
    t[KeyCodes::End] = vk::End;
    t[KeyCodes::Home] = vk::Home;
    t[KeyCodes::Left] = vk::Left;
    t[KeyCodes::Up] = vk::Up;
    t[KeyCodes::Right] = vk::Right;
    t[KeyCodes::Down] = vk::Down;
    t[KeyCodes::PageDown] = vk::PageDown;
    t[KeyCodes::PageUp] = vk::PageUp;
    t[KeyCodes::Windows] = vk::LeftMeta;
    t[KeyCodes::LeftWindows] = vk::LeftMeta;
    t[KeyCodes::RightWindows] = vk::RightMeta;
    t[KeyCodes::Apps] = vk::Menu;
    t[KeyCodes::CapsLock] = vk::CapsLock;
    t[KeyCodes::NumLock] = vk::NumLock;
    t[KeyCodes::ScrollLock] = vk::ScrollLock;
    for (int i = 0; i < 10; ++i)
        t[KeyCodes::Numpad0 + i] = vk::Numpad0 + i;
    t[KeyCodes::NumpadMultiply] = vk::NumpadMultiply;
    t[KeyCodes::NumpadAdd] = vk::NumpadAdd;
    t[KeyCodes::NumpadSeparator] = vk::NumpadSeparator;
    t[KeyCodes::NumpadSubtract] = vk::NumpadSubtract;
    t[KeyCodes::NumpadDecimal] = vk::NumpadDecimal;
    t[KeyCodes::NumpadDivide] = vk::NumpadDivide;
    t[KeyCodes::Plus] = vk::Plus;
    t[KeyCodes::Comma] = vk::Comma;
    t[KeyCodes::Minus] = vk::Minus;
    t[KeyCodes::Period] = vk::Period;
    for (int i = 0; i < 24; ++i)
        t[KeyCodes::F1 + i] = vk::F1 + i;
    return t;
}();

// Virtual key to code: the table read backwards; no key translates to the generic Windows key.
constexpr std::array<KeyCode, 256> kKeyCodes = [] {
    std::array<KeyCode, 256> t{};
    for (int code = 1; code < KeyCodes::Count; ++code) {
        // The generic and the left Windows code share one virtual key; without this skip the later
        // of the two would take the slot.
        if (code != KeyCodes::Windows)
            t[kVirtualKeys[code]] = code;
    }
    return t;
}();

} // namespace

const std::string& getPlatformName()
{
    static const std::string name = "WIN";
    return name;
}

std::string formatFileVersion(unsigned ms, unsigned ls)
{
    // Each argument packs two numbers, the upper one first: ms 0x00010002 starts the text with
    // "1.2.".
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) + "." +
           std::to_string(ls & 0xFFF);
}

UTF8String getVersionString()
{
    const kv::host::FileVersion version = kv::host::fileVersion();
    // Two zero words count as no version and give an empty string, not a row of zeros.
    if (version.ms == 0 && version.ls == 0)
        return {};
    return formatFileVersion(version.ms, version.ls);
}

bool isKeyDown(KeyCode code) { return kv::host::isVirtualKeyDown(virtualKeyOf(code)); }

KeyCode translateKey(int virtualKey)
{
    if (virtualKey < 0 || virtualKey >= static_cast<int>(kKeyCodes.size()))
        return KeyCodes::None;
    return kKeyCodes[virtualKey];
}

int virtualKeyOf(KeyCode code)
{
    if (code < 0 || code >= KeyCodes::Count)
        return 0;
    return kVirtualKeys[code];
}

// Decodes UTF-8 by hand into UTF-16 and never fails: malformed input becomes U+FFFD and decoding
// goes on. The bytes E2 82 AC start as 2, become 0x82 after the second byte and 0x20AC after the
// third.
std::u16string toWideString(const std::string& utf8)
{
    std::u16string out;
    // Enough for any input, since no sequence gives more units than it has bytes; four bytes give
    // at most two.
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        char32_t cp = *p;
        int extra = 0;
        char32_t minimum = 0;
        if (cp >= 0xF0 && cp <= 0xF4) {
            extra = 3;
            cp &= 0x07;
            minimum = 0x10000;
        } else if (cp >= 0xE0 && cp <= 0xEF) {
            extra = 2;
            cp &= 0x0F;
            minimum = 0x800;
        } else if (cp >= 0xC2 && cp <= 0xDF) {
            extra = 1;
            cp &= 0x1F;
            minimum = 0x80;
        } else if (cp >= 0x80) {
            // Stray continuation bytes and the bytes C0, C1 and F5 to FF, which cannot start a
            // valid sequence, are replaced one at a time.
            out.push_back(u'\uFFFD');
            ++p;
            continue;
        }
        ++p;
        int taken = 0;
        // Stops before the first byte that does not continue the sequence, so that byte is decoded
        // afresh: E2 41 gives U+FFFD and then "A".
        while (taken < extra && p < end && (*p & 0xC0) == 0x80) {
            cp = (cp << 6) | (*p & 0x3F);
            ++p;
            ++taken;
        }
        // The minimum refuses overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogate values
        // are refused too, and the bytes taken so far become a single U+FFFD.
        if (taken < extra || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            continue;
        }
        if (cp >= 0x10000) {
            // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D
            // give D83D and lower bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

namespace {

// Touch the queue only while holding noticeLock, as each user below does.
std::deque<Notice>& unshownNotices()
{
    static std::deque<Notice> notices;
    return notices;
}

// queueNotice may be called from the resource loader's thread.
std::mutex& noticeLock()
{
    static std::mutex lock;
    return lock;
}

// One record per subject, which is the key; the other two are the texts of its latest failure.
struct FailedSave {
    std::string subject;
    std::string what;
    std::string why;
};

// Each save that failed last, oldest failure first.
std::vector<FailedSave>& failedSaves()
{
    static std::vector<FailedSave> saves;
    return saves;
}

} // namespace

namespace {
bool g_noticesInWindow = false;
} // namespace

void setNoticesInWindow(bool on) { g_noticesInWindow = on; }

void showWaitingNoticesInSystemBox()
{
    while (hasUnshownNotice()) {
        const Notice notice = takeUnshownNotice();
        // Goes straight to the host: showMessageBox would queue the text again when window notices
        // are on or the box fails, and this loop might never end. The notice is already out of the
        // queue, so no lock is held while the box is open.
        kv::host::showMessageBox(notice.text, notice.caption);
    }
}

// Answers 0 for Ok, 2 for Yes, 3 for No and 1 for anything else.
int showMessageBox(const std::string& text, const std::string& caption)
{
    if (g_noticesInWindow) {
        // Returns at once with the answer for Ok, before the player has seen the text, so a
        // question cannot get a real answer this way.
        queueNotice(text, caption);
        return 0;
    }
    switch (kv::host::showMessageBox(text, caption)) {
    case kv::host::MessageBoxResult::Ok: return 0;
    case kv::host::MessageBoxResult::Yes: return 2;
    case kv::host::MessageBoxResult::No: return 3;
    case kv::host::MessageBoxResult::Failed: {
        const std::lock_guard hold(noticeLock());
        // Keeps the text so that it can still be shown later; the answer stays 1, unlike that of a
        // notice queued on purpose.
        unshownNotices().push_back({text, caption});
        return 1;
    }
    default: return 1;
    }
}

namespace {
bool g_ending = false;
} // namespace

void setEnding(bool ending) { g_ending = ending; }

std::string lostSaveTail()
{
    return g_ending ? "The game is ending: what could not be saved is lost."
                    : "The game goes on; what could not be saved is lost when it ends.";
}

void queueNotice(const std::string& text, const std::string& caption)
{
    // Logged before the lock is taken, so the mutex covers only the push.
    debugLog("", "[" + caption + "] " + text + "\n");
    const std::lock_guard hold(noticeLock());
    unshownNotices().push_back({text, caption});
}

bool hasUnshownNotice()
{
    const std::lock_guard hold(noticeLock());
    return !unshownNotices().empty();
}

Notice takeUnshownNotice()
{
    const std::lock_guard hold(noticeLock());
    // hasUnshownNotice and this call lock separately, so another thread may have emptied the queue
    // in between; the caller then gets a blank notice.
    if (unshownNotices().empty())
        return {};
    Notice notice = std::move(unshownNotices().front());
    unshownNotices().pop_front();
    return notice;
}

// A success removes the subject's record. A repeated failure replaces the texts in place, so the
// subject keeps the position of its first failure since the last success.
void recordSaveResult(const std::string& subject, const std::string& what, bool saved, const std::string& why)
{
    auto& saves = failedSaves();
    const auto found =
        std::find_if(saves.begin(), saves.end(), [&subject](const auto& save) { return save.subject == subject; });
    if (saved) {
        if (found != saves.end())
            saves.erase(found);
    } else if (found == saves.end()) {
        saves.push_back({subject, what, why});
    } else {
        found->what = what;
        found->why = why;
    }
}

std::vector<std::string> unsavedData()
{
    std::vector<std::string> what;
    for (const auto& save : failedSaves())
        what.push_back(save.what);
    return what;
}

std::vector<std::string> unsavedCauses()
{
    std::vector<std::string> causes;
    // Several saves often fail for one reason, so each distinct cause is listed once, in order of
    // first appearance, and empty ones are skipped.
    for (const auto& save : failedSaves())
        if (!save.why.empty() && std::find(causes.begin(), causes.end(), save.why) == causes.end())
            causes.push_back(save.why);
    return causes;
}

// Joins the losses, with `work` first, and adds the causes in brackets. With work "the level",
// failed saves "the settings" and "the scores" and the cause "disk full" it gives "the level, the
// settings and the scores (disk full)". Nothing lost gives an empty string.
std::string describeLosses(const std::string& work)
{
    std::vector<std::string> lost = unsavedData();
    if (!work.empty())
        lost.insert(lost.begin(), work);
    std::string list;
    for (std::size_t i = 0; i < lost.size(); ++i) {
        if (i > 0)
            list += i + 1 == lost.size() ? " and " : ", ";
        list += lost[i];
    }
    std::string causes;
    for (const std::string& cause : unsavedCauses())
        causes += (causes.empty() ? "" : "; ") + cause;
    return causes.empty() || list.empty() ? list : list + " (" + causes + ")";
}

namespace {

// The subjects whose fault the player has been shown and that have not gone well since.
std::set<std::string>& toldFaults()
{
    static std::set<std::string> subjects;
    return subjects;
}

// The innermost living summary, or null. It is handed out by reference so that FaultSummary can
// replace it.
FaultSummary*& currentSummary()
{
    static FaultSummary* summary = nullptr;
    return summary;
}

// The subjects of each group of faults that are told as one.
std::map<std::string, std::set<std::string>>& faultGroups()
{
    static std::map<std::string, std::set<std::string>> groups;
    return groups;
}

void showFaultOnce(const std::string& subject, const std::string& text, const std::string& caption,
                   const std::string& group)
{
    // The subject is marked before the group is looked at, so a fault kept silent for its group's
    // sake also counts as told.
    if (!toldFaults().insert(subject).second)
        return;
    if (!group.empty()) {
        // Another of the group told and not mended since: the player knows already.
        std::set<std::string>& members = faultGroups()[group];
        // Members stay in the group after they are mended; toldFaults decides whether they still
        // silence others. If A was shown and B kept silent, mending A alone leaves C silent too,
        // because B is still marked.
        members.insert(subject);
        for (const std::string& member : members)
            if (member != subject && toldFaults().contains(member))
                return;
    }
    showMessageBox(text, caption);
}

// A count and not a flag, so that nested QuietFaults objects keep the quiet until the last one is
// gone.
int g_quietFaults = 0;

} // namespace

// Takes the first route that applies: quiet marking, then the innermost summary, then a box of its
// own. Quiet therefore wins even while a summary is open.
void reportFault(const std::string& subject, const std::string& text, const std::string& caption,
                 const std::string& group)
{
    if (g_quietFaults > 0) {
        // Told by the caller in words of its own: only marked as told.
        debugLog(std::string(), text + "\n");
        toldFaults().insert(subject);
        return;
    }
    if (FaultSummary* summary = currentSummary()) {
        // Each subject of the summary counts as told with its one box.
        summary->m_subjects.push_back(subject);
        if (toldFaults().contains(subject))
            return;
        // Only the first new fault lends its texts to the box and the log; later ones just raise
        // the count.
        if (summary->m_count++ == 0) {
            summary->m_firstSubject = subject;
            summary->m_firstGroup = group;
            summary->m_firstText = text;
            summary->m_firstCaption = caption;
            debugLog(std::string(), text + "\n");
        }
        return;
    }
    debugLog(std::string(), text + "\n");
    showFaultOnce(subject, text, caption, group);
}

// Makes the next fault of this subject eligible for a box again.
void faultMended(const std::string& subject) { toldFaults().erase(subject); }

// Notices already waiting in the queue are left there.
void forgetFaults()
{
    toldFaults().clear();
    faultGroups().clear();
    failedSaves().clear();
}

// Remembers the summary that was current, so summaries nest like a stack and must end in the
// reverse order of their making.
FaultSummary::FaultSummary(std::string what) : m_what(std::move(what)), m_outer(currentSummary())
{
    currentSummary() = this;
}

FaultSummary::~FaultSummary()
{
    currentSummary() = m_outer;
    // Nothing was reported, or every subject reported had been told before.
    if (m_count == 0)
        return;
    std::string text = m_firstText;
    if (m_count > 1) {
        // The first fault has its own text, so three counted faults read as "2 more".
        const std::string more = "The same happened to " + std::to_string(m_count - 1) + " more " + m_what + ".";
        debugLog(std::string(), more + "\n");
        text += "\n\n" + more;
    }
    // Must come before the loop below: m_subjects includes the first subject, and once that is
    // marked showFaultOnce would show nothing. The box does not pass through reportFault, so an
    // outer summary does not collect it.
    showFaultOnce(m_firstSubject, text, m_firstCaption, m_firstGroup);
    for (const std::string& subject : m_subjects)
        toldFaults().insert(subject);
}

QuietFaults::QuietFaults() { ++g_quietFaults; }

QuietFaults::~QuietFaults() { --g_quietFaults; }

void debugLog(const std::string& title, const std::string& message)
{
    if (title.empty())
        kv::host::debugOutput(message);
    else
        kv::host::debugOutput(title + "\n\t" + message);
}

// A text longer than 1023 characters is cut to fit the buffer, and a formatting error logs
// nothing.
void debugLogFormat(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (written < 0)
        return;
    debugLog({}, buffer);
}

// A size counts only when the host lists it with the current colour depth and refresh rate.
bool isDisplayModeAvailable(int width, int height)
{
    kv::host::DisplayMode current;
    if (!kv::host::currentDisplayMode(current))
        return false;
    for (const kv::host::DisplayMode& mode : kv::host::displayModes()) {
        if (mode.bitsPerPixel == current.bitsPerPixel && mode.refreshRate == current.refreshRate &&
            mode.width == width && mode.height == height)
            return true;
    }
    return false;
}

// On false, width and height keep the values they had.
bool getScreenSize(int& width, int& height)
{
    kv::host::DisplayMode current;
    if (!kv::host::currentDisplayMode(current))
        return false;
    width = current.width;
    height = current.height;
    return true;
}

std::string getClipboardText() { return kv::host::clipboardText(); }

void setClipboardText(const std::string& text) { kv::host::setClipboardText(text); }

bool shellOpen(const std::string& target)
{
    return kv::host::shellOpen(target) == kv::host::ShellOpenResult::Started;
}

} // namespace QZ2::Platform
