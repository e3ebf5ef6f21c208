#pragma once
// The sprite that shows a text in a bitmap font. It keeps the text, the font,
// per-layer colours, a wrap style (0 grow with the text, 1 wrap words, 2 truncate
// with an ellipsis), a horizontal alignment and line spacing. When something
// changed it lays the text out into lines, then either sizes itself to the text
// and lets the font draw the lines every frame, or, in render-into-own-image
// mode, paints the text once into a render-target image drawn like any picture.
//
// Ownership: holds one reference on its font; in render-into-own-image mode the
// sprite's image is the label's own picture. Main thread only.
#include <cstdint>
#include <string>

#include "framework/core/Point.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/UTF8String.h"
#include "framework/render/Font.h"
#include "framework/scene/Sprite.h"

namespace QZ2 {

class Label : public Sprite {
    QZ2_OBJECT(types::Label)
public:
    enum WrapStyle : int { AutoWidth = 0, WordWrap = 1, Truncate = 2 };
    enum AlignH : int { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };
    enum PadStyle : int { PadOffset = 0, PadNone = 1 };
    // Colour layers beyond this index are ignored.
    static constexpr int kMaxColourLayers = 64;
    // Largest side of the label's own picture.
    static constexpr float kMaxImageSide = 1024.0f;

    // The sprite keys (the shape gives the text area), then the label keys.
    explicit Label(const PropertyNode* node);
    // At (x, y) with a width x height area, no image and an empty text.
    Label(Font* font, float x, float y, float width, float height, int wrapStyle);
    ~Label() override;

    void describe(std::string& out) const override;
    void describeShort(std::string& out) const override;
    using BaseObject::describe;
    // The sprite's animation steps, then "text" (set when its turn comes).
    Modifier* createAnimation(lua_State* script, int32_t durationMs) override;

    // --- label operations ---------------------------------------------------------
    [[nodiscard]] virtual int getAlignH() const { return alignH; }
    // A label keeps no vertical alignment; styled labels do.
    virtual void setAlignV(int) {}
    virtual void setAlignH(int align);
    virtual PointF* getTextOffset() { return &textOffset; }
    // "\n" (backslash, n) in the text becomes a line break.
    virtual void setText(const std::string& newText);
    // The text shown exactly as given, a backslash as a backslash: for what a
    // player typed (names), never for the data's texts.
    void setTypedText(const std::string& typed);
    [[nodiscard]] virtual const std::string& getText() const { return text.text; }
    virtual void setAreaWidth(float width);
    [[nodiscard]] virtual float getAreaWidth() const { return areaWidth; }
    virtual void setAreaHeight(float height);
    [[nodiscard]] virtual float getAreaHeight() const { return areaHeight; }
    virtual void setFont(Font* newFont);
    [[nodiscard]] virtual Font* getFont() const { return font.get(); }
    using Sprite::setColor;
    // The colour (0xRRGGBB) of one font layer; negative layers are ignored.
    virtual void setColor(int rgb, int layerIndex);
    virtual void setWrapStyle(int style);
    [[nodiscard]] virtual int getWrapStyle() const { return wrapStyle; }
    // Lays out and paints when something changed.
    virtual void updateLayout();

    // --- settings part ------------------------------------------------------------
    float getOwnerX() const override { return getX() + textOffset.x; }
    float getOwnerY() const override { return getY() + textOffset.y; }
    void setAnchor(int32_t kind) override;
    void setAnchor(const AnchorPoint& point) override;
    void setAnchorPoint(float px, float py) override;
    using Sprite::setAnchor;

    void render(Graphics& graphics) override;

    // The colour text is painted in (the font's own, or layer 0's).
    [[nodiscard]] int getTextColour() const;
    [[nodiscard]] float getLineSpacing() const;
    // Width of the first `count` characters (-1: all), 0 without a font.
    [[nodiscard]] float measureText(const UTF8String& line, int count) const;
    // The width of the widest piece of the text no word wrap may break (a word, a
    // path's folder name): an area narrower than that cuts a word in two.
    [[nodiscard]] float widestUnbreakable() const;
    // Lines of the text by the wrap style (no measuring of the block).
    void layoutLines();
    // Block size, line positions and the padding offset.
    void measureLines();
    // Sizes the label to the text or paints its own picture; false when there is
    // nothing to show or painting failed.
    bool redraw();

    FontText textBlock;
    bool changed = true;
    SmartPtr<Font> font;
    UTF8String text;
    PointF textOffset;
    float textWidth = 0.0f;
    float textHeight = 0.0f;
    int wrapStyle = AutoWidth;
    int alignH = AlignLeft;
    int padStyle = PadOffset;
    bool autoFitHeight = true;
    bool renderToImage = false;
    float areaWidth = 0.0f;
    float areaHeight = 0.0f;
    float lineHeight = -1.0f;

    // The wrap style the layout follows: unknown styles lay out as autowidth.
    [[nodiscard]] int effectiveWrapStyle() const;

protected:
    void readProperties(const PropertyNode& node);
    // Layout and picture must be redone.
    void markChanged();

private:
    void wrapPiece(const UTF8String& piece);
    void truncatePiece(const UTF8String& piece);
    void addLine(const UTF8String& line);
};

} // namespace QZ2
