#include "framework/gui/LabelStyle.h"

#include <algorithm>
#include <cmath>

#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/StringUtils.h"
#include "framework/gui/StyleParser.h"
#include "framework/render/Font.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"
#include "framework/render/Renderer.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("LabelStyle", &createFromNode<LabelStyle>);

constexpr int kBlendCopyColor = 4;
constexpr int kBlendBuffer = 5;

const std::string_view kWrapNames[] = {"autowidth", "wordwrap", "truncate"};
const std::string_view kAlignNames[] = {"left", "center", "right"};

std::vector<uint32_t> codePointsOf(const UTF8String& text)
{
    std::vector<uint32_t> chars;
    chars.reserve(size_t(text.length()));
    for (int i = 0, n = text.length(); i < n; ++i)
        chars.push_back(text.decodeAt(text.byteOffset(i)));
    return chars;
}

std::string encode(const std::vector<uint32_t>& chars, size_t first, size_t last)
{
    std::string out;
    for (size_t i = first; i < last; ++i)
        out += UTF8String::encodeCodePoint(chars[i]);
    return out;
}

bool overlaps(float ax, float ay, float aw, float ah, const Sprite& image)
{
    return ax < image.getX() + image.getWidth() && ay < image.getY() + image.getHeight() && image.getX() < ax + aw &&
           image.getY() < ay + ah;
}

} // namespace

LabelStyle::LabelStyle(const PropertyNode* node) : Sprite(node)
{
    if (!node)
        return;
    if (node->hasProperty("font") && node->hasProperty("section"))
        font = findFontResource(node->getString("font"), node->getString("section"));
    if (node->hasProperty("wrapstyle"))
        wrapStyle = node->getEnum("wrapstyle", kWrapNames, 3, -1);
    if (node->hasProperty("alignh"))
        alignH = node->getEnum("alignh", kAlignNames, 3, -1);
    if (node->hasProperty("autofitheight")) {
        const std::string fit = node->getString("autofitheight");
        autoFitHeight = !fit.empty() && fit != "false";
    }
    if (node->hasProperty("text"))
        setText(node->getString("text"));
    else if (node->hasProperty("value"))
        setText(node->getString("value"));
    else if (node->hasProperty("textid") && BasicProperties::instance)
        setText(BasicProperties::instance->getString(node->getString("textid")));
}

LabelStyle::~LabelStyle() = default;

void LabelStyle::setText(const std::string& newText)
{
    images.clear();
    std::string converted = newText;
    replaceAll("\\n", converted, "\n");
    if (converted == text.text)
        return;
    text = converted;
    relayout();
}

void LabelStyle::relayout()
{
    ++layoutCount;
    layoutText();
    drawBuffer();
}

float LabelStyle::runWidth(const Label& run)
{
    return std::ceil(std::min(run.textWidth, Label::kMaxImageSide));
}

void LabelStyle::advanceOverSpace()
{
    // Spaces at the start of a line, and spaces without a font, take no room.
    if (penX == 0.0f || !font)
        return;
    penX += font->measure(UTF8String(std::string(" ")), 0.0f, Font::MeasureNextPen, 0, -1) -
            2.0f * font->getMaxPadding();
}

// --- layout --------------------------------------------------------------------------

void LabelStyle::layoutText()
{
    // Tags change the style only for the text that holds them: a tag left open
    // ends with its text, and the next text starts from the label's own style.
    const SmartPtr<Font> ownFont = font;
    const int ownWrap = wrapStyle;
    const int ownAlignH = alignH;
    const int ownAlignV = alignV;
    const QZVector<int> ownTabs = tabStops;
    if (widthBeforeTag >= 0.0f)
        setWidth(widthBeforeTag);
    widthBeforeTag = -1.0f;
    lastRight = 0.0f;
    SmartPtr<StyleParser> parser(new StyleParser);
    penX = penY = lineHeight = nextLineHeight = 0.0f;
    charIndex = runStart = 0;
    lineFull = false;
    lines.clear();
    currentLine = new TextLine;
    chars = codePointsOf(text);
    std::string name;
    std::string value;
    for (charIndex = 0; charIndex < int(chars.size()); ++charIndex) {
        const uint32_t c = chars[size_t(charIndex)];
        if (isMarkupLineBreak(c)) {
            flushRun();
            finishLine();
        } else if (isMarkupWhiteSpace(c)) {
            flushRun();
            advanceOverSpace();
        } else if (c == '[') {
            if (charIndex > 0 && chars[size_t(charIndex) - 1] == '\\') {
                // An escaped bracket: the backslash leaves the text for good.
                chars.erase(chars.begin() + charIndex - 1);
                text.erase(charIndex - 1, 1);
                --charIndex;
                continue;
            }
            flushRun();
            charIndex = int(scanTag(chars, size_t(charIndex), name, value));
            parser->applyTag(name, value, *this);
            runStart = charIndex + 1;
        }
    }
    charIndex = int(chars.size());
    flushRun();
    finishLine();
    if (autoFitHeight && getWidth() < lastRight)
        setWidth(lastRight);
    setHeight(std::max(getHeight(), penY + (font ? font->getLineHeight() : 0.0f)));
    if (getHeight() == 0.0f)
        setHeight(1.0f);
    if (getWidth() == 0.0f)
        setWidth(1.0f);
    currentLine = nullptr;
    chars.clear();
    font = ownFont;
    wrapStyle = ownWrap;
    alignH = ownAlignH;
    alignV = ownAlignV;
    tabStops = ownTabs;
    colorStack.clear();
    wrapStack.clear();
    alignVStack.clear();
    alignHStack.clear();
    fontStack.clear();
}

void LabelStyle::moveRunToNewLine(Label& run)
{
    nextLineHeight = run.getLineSpacing();
    finishLine();
    run.setPosition(std::floor(penX), std::floor(penY));
}

SmartPtr<Label> LabelStyle::makeRun(size_t first, size_t last)
{
    SmartPtr<Label> run(new Label(font.get(), penX, penY, 0, 0, Label::AutoWidth));
    run->setText(encode(chars, first, last));
    run->setAlignV(alignV);
    run->renderToImage = true;
    run->changed = true;
    if (colorStack.count > 0)
        run->setColor(colorStack.back().first, colorStack.back().second);
    run->updateLayout();
    return run;
}

void LabelStyle::placeRun(const SmartPtr<Label>& run, float width)
{
    currentLine->pushBack(run);
    lastRight = penX + width;
    lineHeight = std::max(lineHeight, run->getLineSpacing());
    penX += width;
}

void LabelStyle::breakWord(size_t first, size_t last)
{
    // A word wider than the label starts a line of its own and takes as many
    // characters as fit on each line (at least one), as a plain label breaks it.
    const float width = getWidth();
    if (penX != 0.0f) {
        nextLineHeight = font ? font->getLineSpacing() : lineHeight;
        finishLine();
    }
    while (first < last) {
        size_t end = first + 1;
        SmartPtr<Label> piece = makeRun(first, end);
        while (end < last) {
            SmartPtr<Label> longer = makeRun(first, end + 1);
            if (runWidth(*longer) > width)
                break;
            piece = longer;
            ++end;
        }
        placeRun(piece, runWidth(*piece));
        first = end;
        if (first < last) {
            nextLineHeight = piece->getLineSpacing();
            finishLine();
        }
    }
}

void LabelStyle::flushRun()
{
    if (charIndex - runStart <= 0) {
        runStart = charIndex + 1;
        return;
    }
    const size_t first = size_t(runStart);
    SmartPtr<Label> run = makeRun(first, size_t(charIndex));
    runStart = charIndex + 1;

    const float width = getWidth();
    float w = runWidth(*run);
    bool keep = true;
    if (wrapStyle == Label::WordWrap) {
        if (w > width && width > 0.0f) {
            breakWord(first, size_t(charIndex));
            return;
        }
        if (penX + w > width) {
            if (penX != 0.0f && w <= width)
                moveRunToNewLine(*run);
            else
                keep = false;
        }
    } else if (wrapStyle == Label::Truncate) {
        nextLineHeight = run->getLineSpacing();
        // A truncated line takes nothing more.
        if (lineFull || (penX + w > width && width <= lastRight)) {
            keep = false;
        } else if (penX + w > width) {
            lineFull = true;
            run->setText(encode(chars, first, first + 1) + "...");
            run->updateLayout();
            w = runWidth(*run);
            if (penX + w > width) {
                keep = false;
                if (currentLine->count > 0) {
                    Label& last = *currentLine->back();
                    const UTF8String& lastText = last.text;
                    const int n = lastText.length();
                    last.setText((n > 3 ? lastText.substr(0, n - 3) : lastText.substr(0, 1)).text + "...");
                    last.updateLayout();
                }
            }
        }
    } else {
        nextLineHeight = run->getLineSpacing();
    }
    if (!keep)
        return;

    // Runs step right of every image they would overlap; wrapping moves them on.
    for (bool moved = true; moved && keep;) {
        moved = false;
        for (const SmartPtr<Sprite>& image : images) {
            if (!overlaps(run->getX(), run->getY(), w, run->getLineSpacing(), *image))
                continue;
            moved = true;
            penX = image->getX() + image->getWidth() + 1.0f;
            run->setX(std::floor(penX));
            if (wrapStyle == Label::WordWrap && penX + w > width) {
                const float top = penY;
                if (penX != 0.0f && w <= width)
                    moveRunToNewLine(*run);
                // No room anywhere, or a new line that does not go down: the word goes.
                if (!(penX == 0.0f && penY > top))
                    keep = false;
            }
            break;
        }
    }
    if (!keep)
        return;
    run->updateLayout();
    placeRun(run, w);
}

void LabelStyle::finishLine()
{
    const float width = getWidth();
    float slack = width - lastRight;
    // Each image takes its width off the free band once.
    std::vector<bool> counted(size_t(images.count), false);
    for (bool found = true; found;) {
        found = false;
        for (int i = 0; i < images.count; ++i) {
            const Sprite& image = *images[i];
            if (counted[size_t(i)] || !(lastRight < image.getX() + image.getWidth() &&
                                        penY < image.getY() + image.getHeight() &&
                                        image.getX() < lastRight + slack && image.getY() < penY + lineHeight))
                continue;
            counted[size_t(i)] = true;
            found = true;
            slack = std::max(0.0f, slack - image.getWidth());
        }
    }
    if (currentLine) {
        if (alignH == Label::AlignCenter) {
            for (SmartPtr<Label>& run : *currentLine)
                run->setX(std::floor(run->getX() + slack * 0.5f));
        } else if (alignH == Label::AlignRight && slack > 0.0f) {
            for (SmartPtr<Label>& run : *currentLine)
                run->setX(std::floor(run->getX() + slack));
        }
        lines.pushBack(currentLine);
    }
    if (lineHeight == 0.0f && font)
        penY += font->getLineSpacing();
    else
        penY += lineHeight;
    penX = 0.0f;
    lineHeight = nextLineHeight;
    lineFull = false;
    currentLine = new TextLine;
    if (autoFitHeight) {
        if (getHeight() < penY)
            setHeight(penY);
        if (getWidth() < lastRight)
            setWidth(lastRight);
    }
}

// --- painting ------------------------------------------------------------------------

void LabelStyle::drawBuffer()
{
    Renderer* renderer = Renderer::instance;
    if (!renderer)
        return;
    const int w = int(std::ceil(std::min(getWidth(), Label::kMaxImageSide)));
    const int h = int(std::ceil(std::min(getHeight(), Label::kMaxImageSide)));
    SmartPtr<Image> picture(renderer->createRenderTargetImage(std::max(w, 1), std::max(h, 1), true));
    setImage(picture.get());
    if (!image || !image->getFirstFrame())
        return;
    SmartPtr<Graphics> context(image->createGraphics());
    context->begin();
    context->setColor(0);
    context->setAlpha(0);
    context->clear();
    // The colour under each run, so that its soft edges blend towards the text colour.
    context->setBlendMode(kBlendCopyColor);
    context->setAlpha(255);
    for (const SmartPtr<TextLine>& line : lines)
        for (const SmartPtr<Label>& run : *line) {
            context->setColor(uint32_t(run->getTextColour()));
            context->fillRect(run->getX(), run->getY(), runWidth(*run), run->getLineSpacing());
        }
    context->setBlendMode(kBlendBuffer);
    for (const SmartPtr<TextLine>& line : lines)
        for (const SmartPtr<Label>& run : *line) {
            run->updateLayout();
            if (!run->getImage())
                continue;
            context->copyFrom(*run);
            context->drawImage();
        }
    for (const SmartPtr<Sprite>& sprite : images) {
        context->copyFrom(*sprite);
        context->drawImage();
    }
    context->end();
}

} // namespace QZ2
