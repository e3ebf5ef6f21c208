/*
 * Builds story pages and their texts from data nodes and fits a page's sketch into the space its
 * text leaves. layOut() takes text and sketch from the page's direct children, then scales and
 * places the sketch by the height of the laid-out lines.
 */
#include "game/shell/StoryPage.h"

#include <algorithm>

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"

namespace {

const QZ2::CreatorRegistration kPageCreator("StoryPage", &QZ2::createFromNode<StoryPage>);
const QZ2::CreatorRegistration kTextCreator("StoryText", &QZ2::createFromNode<StoryText>);

} // namespace

StoryPage::StoryPage(const QZ2::PropertyNode* node) : Sprite(node) {}

StoryText* StoryPage::text() const
{
    for (QZ2::GameNode* child = firstChild; child; child = child->nextSibling)
        if (child->isKindOf(kv::types::StoryText))
            return static_cast<StoryText*>(child);
    return nullptr;
}

void StoryPage::layOut()
{
    StoryText* words = text();
    QZ2::Sprite* sketch = nullptr;
    // Runs to the end, so the last matching child wins, while text() takes the first.
    for (QZ2::GameNode* child = firstChild; child; child = child->nextSibling)
        if (child->name == "SKETCH" && child->isKindOf(QZ2::types::Sprite))
            sketch = static_cast<QZ2::Sprite*>(child);
    if (!words || !sketch)
        return;
    const float width = sketch->getWidth();
    const float height = sketch->getHeight();
    const float top = words->getY() + words->linesHeight() + kSketchGap;
    // An area 300 high with 200 of lines leaves 300 - 200 - 6 = 94.
    const float room = words->getY() + words->getAreaHeight() - top;
    // Also keeps zero sizes out of the divisions below.
    if (width <= 0.0f || height <= 0.0f || room <= 0.0f) {
        sketch->setVisible(false);
        return;
    }
    // A 400x376 sketch with 200 across and 94 down gets min(1, 0.5, 0.25) = 0.25.
    const float scale = std::min({1.0f, words->getAreaWidth() / width, room / height});
    sketch->setScale(scale);
    sketch->setPosition(words->getX() + (words->getAreaWidth() - width * scale) * 0.5f, top);
    sketch->setVisible(true);
}

StoryText::StoryText(const QZ2::PropertyNode* node) : Label(node)
{
    typing = node && node->hasProperty("displaytype") && node->getString("displaytype") == "typing";
}

float StoryText::linesHeight()
{
    if (!font)
        return 0.0f;
    // The same layout the label draws from, so its lines stay where they were.
    layoutLines();
    // Must precede the line count read below.
    measureLines();
    return float(textBlock.lines.count) * getLineSpacing();
}
