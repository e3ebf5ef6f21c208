#include "framework/gui/LabelInput.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyReads.h"
#include "framework/core/PropertyValue.h"
#include "framework/gui/Label.h"
#include "framework/platform/Message.h"
#include "framework/render/Font.h"
#include "framework/render/Graphics.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/ModifierBlink.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("LabelInput", &createFromNode<LabelInput>);

constexpr int kRepeatDelay = 500;
constexpr int kRepeatInterval = 100;

bool isControlCharacter(uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Length of the well-formed UTF-8 character at `at`, 0 when malformed
// (overlong forms, surrogates and values past U+10FFFF included).
int wellFormedLength(const std::string& s, size_t at, uint32_t& codePoint)
{
    const auto byte = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + size_t(length) > s.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + size_t(i));
        if ((next & 0xC0u) != 0x80u)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

// --- construction --------------------------------------------------------------------

LabelInput::LabelInput(const PropertyNode* node) : Sprite(node)
{
    if (!node)
        return;
    readKeys(*node);
    if (AbstractProperty* entry = node->getProperty("label"); entry && entry->isKindOf(types::PropertyNode))
        buildLabel(*node);
    leftHeld = false;
    updateCursorPosition();
}

LabelInput::~LabelInput()
{
    cursorCounter.setActive(false);
    if (blink)
        blink->release();
    if (cursorSprite)
        cursorSprite->release();
    if (label)
        label->release();
}

void LabelInput::readKeys(const PropertyNode& node)
{
    auto has = [&node](const char* key) { return node.hasProperty(key); };
    auto integer = [&node](const char* key) { return node.getValue(key)->getInt(); };
    // Sizes and offsets place the text and the cursor: one that is no number is refused.
    float size = 0.0f;
    if (readFiniteFloat(node, "width", size))
        setWidth(size);
    if (readFiniteFloat(node, "height", size))
        setHeight(size);
    if (has("maxlength"))
        maxLength = integer("maxlength");
    if (has("text"))
        text = node.getString("text");
    readFiniteFloat(node, "cursorx", cursorOffsetX);
    readFiniteFloat(node, "cursory", cursorOffsetY);
    if (has("maxwidth"))
        maxWidth = integer("maxwidth");
    if (has("selcolor"))
        selColor = integer("selcolor");
    if (has("selbordercolor"))
        selBorderColor = integer("selbordercolor");
    if (has("selalpha"))
        selAlpha = integer("selalpha");
    if (has("selborderalpha"))
        selBorderAlpha = integer("selborderalpha");
    readFiniteFloat(node, "topoffset", topOffset);
    readFiniteFloat(node, "bottomoffset", bottomOffset);
    if (has("cursorimage") && has("section")) {
        Image* picture = nullptr;
        if (ResourceManager* resources = ResourceManager::instance)
            picture = resources->getImage(node.getString("cursorimage"), node.getString("section"));
        setCursorImage(picture);
    }
    if (has("durationon")) {
        blinkOn = integer("durationon");
        blinkOff = has("durationoff") ? integer("durationoff") : blinkOn;
        if (blink) {
            blink->highHold = blinkOn;
            blink->lowHold = blinkOff;
        }
    }
}

void LabelInput::buildLabel(const PropertyNode& node)
{
    AbstractProperty* entry = node.getProperty("label");
    BaseObject* object = ObjectFactory::get().createObject(entry);
    if (!object || !object->isKindOf(types::Label)) {
        // A field without a label shows nothing; the data is at fault, not the game.
        Platform::debugLog(std::string(), "LabelInput '" + name + "': \"label\" of class '" + entry->typeName() +
                                              "' is no label; skipped.\n");
        SmartPtr<BaseObject> discard(object);
        return;
    }
    label = static_cast<Label*>(object);
    label->addRef();
    label->setTypedText(text.text);
    label->updateLayout();
    GameNode::addChild(label, this);
}

void* LabelInput::queryInterface(const TypeRecord* record)
{
    if (record == iInputListener::staticTypeRecord())
        return static_cast<iInputListener*>(this);
    if (record == iGuiMethod::staticTypeRecord())
        return static_cast<iGuiMethod*>(this);
    return Sprite::queryInterface(record);
}

bool LabelInput::hitTest(float gx, float gy)
{
    if (Sprite::hitTest(gx, gy))
        return true;
    return label && label->hitTest(gx, gy);
}

// --- cursor ----------------------------------------------------------------------------

void LabelInput::refreshCursor()
{
    if (!cursorSprite)
        return;
    if (hasFocus) {
        cursorSprite->suspended = false;
        cursorSprite->setVisible(true);
        return;
    }
    cursorSprite->suspended = true;
    cursorSprite->setVisible(false);
    // Keys still down when focus went must not go on editing the field.
    leftHeld = rightHeld = deleteHeld = false;
    cursor = text.length();
    dragging = false;
    collapseSelection();
    updateCursorPosition();
}

void LabelInput::setCursorImage(Image* cursorImage)
{
    if (cursorImage) {
        if (cursorSprite) {
            // The old sprite is a child too: it must leave the tree, not stay drawn.
            cursorSprite->setObsolete(true);
            cursorSprite->release();
        }
        cursorSprite = new Sprite(0.0f, 0.0f, cursorImage);
        cursorSprite->addRef();
        GameNode::addChild(cursorSprite, this);
        startBlink();
        updateCursorPosition();
        return;
    }
    if (!cursorSprite)
        return;
    GameNode::clearModifierQueue(cursorSprite);
    if (blink) {
        blink->release();
        blink = nullptr;
    }
    cursorSprite->setObsolete(true);
    cursorSprite->release();
    cursorSprite = nullptr;
}

void LabelInput::startBlink()
{
    if (!cursorSprite)
        return;
    if (blink)
        blink->release();
    blink = new ModifierBlink(0, 0, 0, blinkOn, blinkOff);
    blink->addRef();
    GameNode::clearModifierQueue(cursorSprite);
    GameNode::queueModifier(cursorSprite, blink);
    refreshCursor();
}

void LabelInput::updateCursorPosition()
{
    if (!cursorSprite || !label)
        return;
    label->updateLayout();
    cursorSprite->setX(label->getX() - label->anchor.point.x + measure(text, cursor, Font::MeasureNextPen) +
                       cursorOffsetX);
    cursorSprite->setY(label->getY() + cursorOffsetY);
}

float LabelInput::measure(const UTF8String& line, int count, int which) const
{
    if (!label || !label->font || count <= 0)
        return 0.0f;
    return label->font->measure(line, label->textBlock.charSpacing, which, 0, count);
}

// --- editing ---------------------------------------------------------------------------

void LabelInput::collapseSelection() { selStart = selEnd = cursor; }

void LabelInput::measureSelection()
{
    selStartX = measure(text, selStart, Font::MeasureTrimmedRight);
    selEndX = measure(text, selEnd, Font::MeasureTrimmedRight);
}

void LabelInput::selectAll()
{
    selStart = 0;
    selEnd = text.length();
    measureSelection();
}

void LabelInput::moveCursor(int position, bool extend, bool collapse)
{
    const int old = cursor;
    cursor = std::clamp(position, 0, text.length());
    if (!extend) {
        if (collapse) {
            collapseSelection();
            dragging = false;
        }
        updateCursorPosition();
        return;
    }
    if (old == selStart && cursor < old)
        selStart = cursor;
    else if (old == selEnd && cursor > old)
        selEnd = cursor;
    else if (old != selStart)
        selEnd = cursor;
    else
        selStart = cursor;
    if (selStart > selEnd)
        std::swap(selStart, selEnd);
    measureSelection();
    updateCursorPosition();
}

void LabelInput::insertText(const UTF8String& inserted)
{
    UTF8String result = text;
    const int length = text.length();
    int at = cursor;
    if (selStart != selEnd) {
        const int from = std::clamp(selStart, 0, length);
        const int to = std::clamp(selEnd, 0, length);
        if (to > from)
            result.erase(from, to - from);
        at = selStart;
    }
    result.insert(inserted.text, at);
    if (maxLength > 0 && result.length() > maxLength)
        return;
    if (maxWidth > 0 && measure(result, result.length(), Font::MeasureRight) > float(maxWidth))
        return;
    applyText(result);
    cursor = std::clamp(at + inserted.length(), 0, text.length());
    updateCursorPosition();
    collapseSelection();
}

void LabelInput::deleteChars(bool backward)
{
    if (text.empty())
        return;
    if (selStart == selEnd) {
        selStart = backward ? cursor - 1 : cursor;
        selEnd = selStart + 1;
    }
    const int length = text.length();
    UTF8String result = text;
    const int from = std::clamp(selStart, 0, length);
    const int to = std::clamp(selEnd, 0, length);
    if (to > from)
        result.erase(from, to - from);
    cursor = std::clamp(selStart, 0, length);
    applyText(result);
    collapseSelection();
}

void LabelInput::applyText(const UTF8String& newText)
{
    UTF8String shown = newText;
    if (maxWidth > 0) {
        while (!shown.empty() && measure(shown, shown.length(), Font::MeasureRight) > float(maxWidth))
            shown.erase(shown.length() - 1, 1);
    }
    if (label) {
        label->setTypedText(shown.text);
        label->updateLayout();
    }
    if (!(shown == text)) {
        text = shown;
        invokeIfSet(this);
    }
    cursor = std::clamp(cursor, 0, text.length());
    updateCursorPosition();
}

void LabelInput::insertChar(int codePoint)
{
    if (codePoint < 0 || isControlCharacter(uint32_t(codePoint)))
        return;
    if (!label || !label->font || !label->font->hasGlyph(codePoint))
        return;
    if (!allowedChars.empty() && allowedChars.find(uint32_t(codePoint)) < 0)
        return;
    insertText(UTF8String(uint32_t(codePoint)));
}

std::string LabelInput::printableText(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        uint32_t codePoint = 0;
        const int length = wellFormedLength(bytes, at, codePoint);
        if (length == 0) {
            ++at;
            continue;
        }
        if (!isControlCharacter(codePoint))
            out.append(bytes, at, size_t(length));
        at += size_t(length);
    }
    return out;
}

int LabelInput::charIndexAt(float screenX)
{
    // The label's own position counts too, so a label placed inside the field's
    // margin still puts the cursor under the pointer.
    const float labelLeft = label ? label->getX() - label->anchor.point.x : 0.0f;
    const float x = screenX - GameNode::getGlobalX(this) - labelLeft;
    const int length = text.length();
    if (length == 0 || x <= 0.0f)
        return 0;
    float previous = 0.0f;
    for (int n = 0; n <= length; ++n) {
        const float here = measure(text, n, Font::MeasureNextPen);
        if (x < here) {
            if (n > 0 && x - previous < here - x)
                return n - 1;
            return n;
        }
        previous = here;
    }
    return length;
}

int LabelInput::charUnder(float screenX)
{
    const float labelLeft = label ? label->getX() - label->anchor.point.x : 0.0f;
    const float x = screenX - GameNode::getGlobalX(this) - labelLeft;
    const int length = text.length();
    for (int n = 0; n < length; ++n)
        if (x < measure(text, n + 1, Font::MeasureNextPen))
            return n;
    return length - 1;
}

UTF8String LabelInput::getSelectedText() const
{
    const int length = text.length();
    const int from = std::clamp(selStart, 0, length);
    const int to = std::clamp(selEnd, 0, length);
    return to > from ? text.substr(from, to - from) : UTF8String();
}

void LabelInput::selectWordAt(int index)
{
    UTF8String::wordSeparators() = UTF8String("\t., ");
    const UTF8String& separators = UTF8String::wordSeparators();
    const int length = text.length();
    // Three kinds of character: blanks, the other separators (full stops and commas),
    // and the letters of words. A double click takes the run of its character's kind,
    // so the selection never turns inside out on a separator.
    const auto kindAt = [&](int i) {
        const uint32_t c = text.decodeAt(text.byteOffset(i));
        if (c == ' ' || c == '\t')
            return 0;
        return separators.find(c) >= 0 ? 1 : 2;
    };
    if (length == 0 || index < 0) {
        selStart = selEnd = 0;
    } else {
        index = std::min(index, length - 1);
        const int kind = kindAt(index);
        selStart = index;
        while (selStart > 0 && kindAt(selStart - 1) == kind)
            --selStart;
        selEnd = index + 1;
        while (selEnd < length && kindAt(selEnd) == kind)
            ++selEnd;
        // A word takes one blank after it along.
        if (kind == 2 && selEnd < length && kindAt(selEnd) == 0)
            ++selEnd;
    }
    measureSelection();
    cursor = std::clamp(selEnd, 0, length);
    updateCursorPosition();
    wordSelected = true;
}

// --- focus -----------------------------------------------------------------------------

void LabelInput::dropFocus()
{
    hasFocus = false;
    leftHeld = rightHeld = deleteHeld = false;
    if (cursorSprite)
        refreshCursor();
}

// --- keys ------------------------------------------------------------------------------

void LabelInput::heldKeyStep()
{
    // Only a focused field edits: a key held across a focus change acts no more.
    if (!hasFocus)
        return;
    const bool shift = Platform::isKeyDown(KeyCodes::Shift);
    if (leftHeld)
        moveCursor(cursor - 1, shift, true);
    else if (rightHeld)
        moveCursor(cursor + 1, shift, true);
    else if (deleteHeld)
        deleteChars(false);
}

void LabelInput::update(int32_t elapsedMs)
{
    if (repeatCount <= 0)
        return;
    repeatElapsed += elapsedMs;
    if (repeatElapsed <= repeatDelay)
        return;
    repeatElapsed = 0;
    repeatDelay = kRepeatInterval;
    ++repeatCount;
    heldKeyStep();
}

bool LabelInput::onKeyDown(KeyboardMessageData* data)
{
    repeatElapsed = 0;
    if (hasFocus && data) {
        switch (data->keyCode) {
        // At the press and at each repeat the desktop sends while it is held, as
        // every text field does; acting at the release took one character a press.
        case KeyCodes::Backspace: deleteChars(true); break;
        case KeyCodes::Delete: deleteHeld = true; break;
        case KeyCodes::Left: leftHeld = true; break;
        case KeyCodes::Right: rightHeld = true; break;
        default: break;
        }
        if (Platform::isKeyDown(KeyCodes::Control)) {
            switch (data->character) {
            case 'A':
                selectAll();
                cursor = text.length();
                updateCursorPosition();
                break;
            case 'C': Platform::setClipboardText(selStart != selEnd ? getSelectedText().text : text.text); break;
            case 'V': insertText(UTF8String(printableText(Platform::getClipboardText()))); break;
            case 'X':
                if (selStart == selEnd)
                    selectAll();
                Platform::setClipboardText(getSelectedText().text);
                insertText(UTF8String());
                break;
            default: break;
            }
        }
    }
    heldKeyStep();
    return hasFocus;
}

bool LabelInput::onKeyUp(KeyboardMessageData* data)
{
    repeatDelay = kRepeatDelay;
    repeatCount = 0;
    if (!hasFocus || !data)
        return false;
    switch (data->keyCode) {
    case KeyCodes::Backspace: return false;
    case KeyCodes::Tab:
        dropFocus();
        tabCallback.invokeIfSet(this);
        return true;
    case KeyCodes::Delete: deleteHeld = false; return true;
    case KeyCodes::Left: leftHeld = false; return true;
    case KeyCodes::Right: rightHeld = false; return true;
    case KeyCodes::Return:
        dropFocus();
        returnCallback.invokeIfSet(this);
        return true;
    case KeyCodes::Escape:
        dropFocus();
        cursorCounter.setActive(false);
        escapeCallback.invokeIfSet(this);
        return true;
    case KeyCodes::End:
    case KeyCodes::Home:
        moveCursor(data->keyCode == KeyCodes::End ? text.length() : 0, Platform::isKeyDown(KeyCodes::Shift), true);
        return true;
    default: return false;
    }
}

bool LabelInput::onChar(KeyboardMessageData* data)
{
    if (hasFocus && data)
        insertChar(data->character);
    return hasFocus;
}

// --- mouse -----------------------------------------------------------------------------

bool LabelInput::onMouseDown(MouseMessageData* data)
{
    if (!data)
        return false;
    wordSelected = false;
    if (!hitTest(data->x, data->y)) {
        dropFocus();
    } else {
        hasFocus = true;
        if (cursorSprite)
            refreshCursor();
        if (!data->doubleClick) {
            moveCursor(charIndexAt(data->x), Platform::isKeyDown(KeyCodes::Shift), true);
            dragging = true;
        } else {
            selectWordAt(charUnder(data->x));
        }
    }
    cursorCounter.setActive(hasFocus);
    return false;
}

bool LabelInput::onMouseMove(MouseMessageData* data)
{
    if (!data)
        return false;
    if (hasFocus && dragging)
        moveCursor(charIndexAt(data->x), true, false);
    cursorCounter.setActive((hasFocus && dragging) || hitTest(data->x, data->y));
    return false;
}

bool LabelInput::onMouseUp(MouseMessageData* data)
{
    if (!data)
        return false;
    if (hasFocus) {
        if (dragging && !wordSelected)
            moveCursor(charIndexAt(data->x), true, false);
        if (!dragging && !hitTest(data->x, data->y))
            dropFocus();
    }
    dragging = false;
    return false;
}

void LabelInput::resetInput()
{
    // Hidden or the focus lost: the release of the button or of a held key goes
    // elsewhere, so neither may act on afterwards.
    cursorCounter.setActive(false);
    dragging = false;
    leftHeld = rightHeld = deleteHeld = false;
    repeatCount = 0;
}

// --- drawing ---------------------------------------------------------------------------

void LabelInput::render(Graphics& graphics)
{
    graphics.copyFrom(*this);
    graphics.drawImage();
    if (selStart != selEnd && label) {
        graphics.reset();
        updateTransform();
        label->updateTransform();
        graphics.pushTransform(transform * label->transform);
        const float left = selStartX - label->anchor.point.x;
        const float top = topOffset - label->anchor.point.y;
        const float width = selEndX - selStartX;
        const float height = label->textHeight - topOffset - bottomOffset;
        graphics.setBounds(left - 1.0f, top - 1.0f, width + 2.0f, height + 2.0f);
        graphics.setColor(uint32_t(selBorderColor));
        graphics.setAlpha(selBorderAlpha);
        graphics.drawPolygonOutline();
        graphics.setColor(uint32_t(selColor));
        graphics.setAlpha(selAlpha);
        graphics.fillRect(left, top, width, height);
        graphics.popTransform();
    }
    needsRedraw = false;
}

} // namespace QZ2
