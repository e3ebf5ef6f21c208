#include "game/shell/StoryPage.h"

#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"

namespace {

const QZ2::CreatorRegistration kPageCreator("StoryPage", &QZ2::createFromNode<StoryPage>);
const QZ2::CreatorRegistration kTextCreator("StoryText", &QZ2::createFromNode<StoryText>);

} // namespace

StoryPage::StoryPage(const QZ2::PropertyNode* node) : Sprite(node) {}

StoryText::StoryText(const QZ2::PropertyNode* node) : Label(node)
{
    typing = node && node->hasProperty("displaytype") && node->getString("displaytype") == "typing";
}
