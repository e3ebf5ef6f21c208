#pragma once
// What a dialog's frame painter is: the resource section and the names of up to
// nine frame pictures (corners, edges, centre, in reading order), looked up on
// first use, and the operations a dialog asks of a painter: paint into a drawing
// context, say whether it holds a full-screen background, and fit a wanted size
// to whole tiles. DialogPainter is the one painter.
//
// Ownership: reference counted; a dialog holds one reference. Holds one
// reference on each looked-up frame. Main thread only.
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"
#include "framework/core/TypeRecords.h"
#include "framework/render/ImageFrame.h"

namespace QZ2 {

class Graphics;
class Image;
class PropertyNode;

class AbstractPainter : public BaseObject {
    QZ2_OBJECT(types::AbstractPainter)
public:
    // Frame parts by index.
    enum Part : int {
        TopLeft, Top, TopRight, Left, Centre, Right, BottomLeft, Bottom, BottomRight, PartCount
    };

    // "section" and "images" of the node; null reads nothing.
    explicit AbstractPainter(const PropertyNode* node);
    ~AbstractPainter() override;

    // Paints the frame into the context's target; a rectangle of zero size means
    // the whole target.
    virtual void paint(Graphics& graphics, float x, float y, float width, float height) = 0;
    // The first frame of that part's picture (looked up on first use), or null.
    virtual ImageFrame* getFrame(int part);
    // Retains the new background, releases the old one.
    virtual void setBackground(Image* image) = 0;
    virtual bool hasBackground() = 0;
    // The smallest width (height) at least `wanted` that the pictures fill whole.
    virtual float fitWidth(float wanted) = 0;
    virtual float fitHeight(float wanted) = 0;

    // Reads "section" (which forces a new look-up) and "images".
    void readProperties(const PropertyNode& node);
    // Pixel width and height of a part's frame, 0 without one.
    [[nodiscard]] float partWidth(int part);
    [[nodiscard]] float partHeight(int part);

    bool changed = true;
    bool loaded = false;
    std::string section;
    QZVector<std::string> imageNames;
    QZVector<SmartPtr<ImageFrame>> frames;

private:
    void load();
};

} // namespace QZ2
