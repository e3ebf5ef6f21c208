#pragma once
// The page of a story (StoryPage: a picture sprite holding its texts) and a text
// on it (StoryText: a label that may type itself letter by letter, when its node
// has "displaytype" "typing"). Both are built from the story scene's data and
// live in its display tree. Main thread only.
#include "framework/gui/Label.h"
#include "framework/scene/Sprite.h"
#include "game/common/GameTypeRecords.h"

class StoryPage : public QZ2::Sprite {
    QZ2_OBJECT(kv::types::StoryPage)

public:
    explicit StoryPage(const QZ2::PropertyNode* node);
};

class StoryText : public QZ2::Label {
    QZ2_OBJECT(kv::types::StoryText)

public:
    explicit StoryText(const QZ2::PropertyNode* node);

    bool typing = false;
};
