#pragma once
// The one-line text-entry field: a sprite whose image is the field's background,
// with a child label showing the text, a child cursor sprite that blinks while
// the field has focus, a selection box drawn under the text, mouse placement,
// drag and double-click word selection, keyboard editing, Ctrl+A/C/V/X through
// the host clipboard, limits on length and width, and four call-backs: text
// changed (the iGuiMethod part), Return, Escape and Tab (public members the owner
// sets). Positions in the text are character indices.
//
// Typed characters arrive as Char messages, one code point each; editing keys as
// key messages. Focus is taken by a press on the field (or set by the owner, who
// then calls refreshCursor) and given up by a press elsewhere, a release outside,
// and the release of Return, Escape or Tab.
//
// Ownership: holds one reference on its label, its cursor sprite (both also
// children of the field, so the tree holds them too) and the cursor's blink
// modifier. Main thread only.
#include <string>

#include "framework/core/UTF8String.h"
#include "framework/platform/MouseCursorCounter.h"
#include "framework/scene/Sprite.h"
#include "framework/scene/iGuiMethod.h"
#include "framework/scene/iInputListener.h"

namespace QZ2 {

class Image;
class Label;
class ModifierBlink;

class LabelInput : public Sprite, public iInputListener, public iGuiMethod {
    QZ2_OBJECT(types::LabelInput)
public:
    // The sprite keys, then the field's keys and its "label" child; a null node
    // gives an empty field without label or cursor.
    explicit LabelInput(const PropertyNode* node);
    ~LabelInput() override;

    void* queryInterface(const TypeRecord* record) override;
    using BaseObject::queryInterface;
    // The field's own shape, else the label's.
    bool hitTest(float gx, float gy) override;
    // Key repetition of held Left, Right and Delete.
    void update(int32_t elapsedMs) override;
    // The background, then the selection box; cursor and label are children.
    void render(Graphics& graphics) override;

    bool onKeyDown(KeyboardMessageData* data) override;
    bool onKeyUp(KeyboardMessageData* data) override;
    bool onChar(KeyboardMessageData* data) override;
    bool onMouseMove(MouseMessageData* data) override;
    bool onMouseDown(MouseMessageData* data) override;
    bool onMouseUp(MouseMessageData* data) override;
    void resetInput() override;

    // Shows and resumes the cursor with focus; without focus hides and suspends
    // it, moves it to the end and drops the selection and any held keys. Callers
    // check that a cursor sprite exists.
    void refreshCursor();
    // A new blinking cursor sprite showing `cursorImage`; null removes the cursor.
    void setCursorImage(Image* cursorImage);
    // Replaces the cursor sprite's modifiers with a fresh blink.
    void startBlink();
    // Places the cursor sprite at the cursor's pen position in the label.
    void updateCursorPosition();
    // Moves the cursor (clamped); `extend` grows the selection, else `collapse`
    // drops it.
    void moveCursor(int position, bool extend, bool collapse);
    // Replaces the selection (or inserts at the cursor); refused whole when the
    // result breaks the length or width limit.
    void insertText(const UTF8String& inserted);
    // Removes the selection, or the character before (backward) or after the cursor.
    void deleteChars(bool backward);
    // Shows the text (cut to the width limit); fires the change call-back when it differs.
    void applyText(const UTF8String& newText);
    // A typed character: only when the font can draw it and `allowedChars` admits it.
    void insertChar(int codePoint);
    // The character boundary nearest to the screen x; a tie takes the later one.
    [[nodiscard]] int charIndexAt(float screenX);
    // The character under the screen x: the first or last one left or right of the
    // text; -1 for an empty text.
    [[nodiscard]] int charUnder(float screenX);
    [[nodiscard]] UTF8String getSelectedText() const;

    // Width of the first `count` characters of `line` in the label's font, as the
    // font's extent `which` (Font::Measure); 0 without a label or font.
    [[nodiscard]] float measure(const UTF8String& line, int count, int which) const;
    // `bytes` without malformed UTF-8 and without control characters.
    [[nodiscard]] static std::string printableText(const std::string& bytes);

    UTF8String text;
    UTF8String allowedChars; // empty: every character
    bool hasFocus = false;
    int repeatDelay = 500;
    int repeatElapsed = 0;
    int repeatCount = 0;
    bool leftHeld = false;
    bool rightHeld = false;
    bool deleteHeld = false;
    bool dragging = false;
    bool wordSelected = false;
    int selStart = 0;
    int selEnd = 0;
    float topOffset = 0.0f;
    float bottomOffset = 0.0f;
    float selStartX = 0.0f;
    float selEndX = 0.0f;
    int selColor = 0xff00ff;
    int selBorderColor = 0;
    int selAlpha = 128;
    int selBorderAlpha = 255;
    int maxLength = -1; // 0 or less: no limit
    int cursor = 0;
    Sprite* cursorSprite = nullptr; // retained; a child of the field
    float cursorOffsetX = 0.0f;
    float cursorOffsetY = 0.0f;
    int blinkOn = 500;
    int blinkOff = 500;
    int maxWidth = -1; // pixels; 0 or less: no limit
    iGuiMethod returnCallback;
    iGuiMethod escapeCallback;
    iGuiMethod tabCallback;
    Label* label = nullptr;        // retained; a child of the field
    ModifierBlink* blink = nullptr; // retained; also in the cursor sprite's queue
    MouseCursorCounter cursorCounter{MouseCursorCounter::Text};

private:
    void readKeys(const PropertyNode& node);
    void buildLabel(const PropertyNode& node);
    // Focus off after a click elsewhere or Return, Escape, Tab.
    void dropFocus();
    // The selection collapses onto the cursor.
    void collapseSelection();
    // selStartX and selEndX from the selection ends.
    void measureSelection();
    void selectAll();
    // Selects the word (and one blank after it), the run of full stops and commas, or
    // the run of blanks that character `index` belongs to.
    void selectWordAt(int index);
    // One step of the held Left, Right or Delete key.
    void heldKeyStep();
};

} // namespace QZ2
