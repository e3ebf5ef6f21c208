/*
 * Shows a score table as a column of rows built once, in the constructor, from one template node.
 * The constructor keeps pointers to the rows' labels in rowLabels; show() then has fillRows write
 * the table into them afresh, so scores added since the last show appear. defaultHighScoreTable
 * supplies the table and creates it when the manager has none. Labels a blueprint lacks stay null,
 * and the code that fills them skips those.
 */
#include "game/shell/DialogHighScore.h"

#include <cstdio>

#include "framework/app/HighScoreManager.h"
#include "framework/app/HighScoreTable.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/gui/Label.h"
#include "framework/scene/ModifierBlink.h"
#include "game/common/DataTextFormat.h"
#include "game/common/KavrinScoreEntry.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogHighScore", &QZ2::createFromNode<DialogHighScore>);

const char* const kColumnNames[3] = {"LABEL_NAME", "LABEL_SCORE", "LABEL_EXTRA"};
constexpr std::size_t kScoreTextBytes = 256;

QZ2::Label* labelIn(QZ2::Sprite* row, const char* name)
{
    // A row that is no panel gives null for its labels; it is still shown, without those texts.
    if (!row->isKindOf(QZ2::types::Panel))
        return nullptr;
    QZ2::Sprite* found = static_cast<QZ2::Panel*>(row)->findComponent(name);
    return found && found->isKindOf(QZ2::types::Label) ? static_cast<QZ2::Label*>(found) : nullptr;
}

void setLabel(QZ2::Label* label, const std::string& text)
{
    if (label)
        label->setText(text);
}

} // namespace

QZ2::HighScoreTable* defaultHighScoreTable()
{
    QZ2::HighScoreManager* manager = QZ2::HighScoreManager::instance;
    if (!manager)
        return nullptr;
    if (QZ2::HighScoreTable* table = manager->tables.find("default"))
        return table;
    QZ2::SmartPtr<QZ2::HighScoreTable> fresh(new QZ2::HighScoreTable(true, QZ2::HighScoreTable::DEFAULT_MAX_ENTRIES));
    // -1 marks no row: fillRows tests lastScore for 0 to kRows - 1 before it uses it as a row
    // index.
    fresh->lastScore = -1;
    manager->tables.set("default", fresh.get());
    // Returning the raw pointer relies on the manager's table map holding its own reference.
    return fresh.get();
}

DialogHighScore::DialogHighScore(const QZ2::PropertyNode* node) : DialogKavrin(node)
{
    QZ2::PropertyNode* rowTemplate = data().getNode("panel");
    float y = 0.0f;
    // Text that does not parse as a number leaves y at 0.
    if (rowTemplate && rowTemplate->hasProperty("y"))
        std::sscanf(rowTemplate->getString("y").c_str(), "%f", &y);
    for (int row = 0; rowTemplate && rowTemplate != &QZ2::emptyPropertyNode() && row < kRows; ++row) {
        QZ2::SmartPtr<QZ2::BaseObject> made(QZ2::ObjectFactory::get().createObject(rowTemplate));
        // A template that makes no sprite ends the loop; the rows not built keep null labels.
        if (!made || !made->isKindOf(QZ2::types::Sprite))
            break;
        auto* sprite = static_cast<QZ2::Sprite*>(made.get());
        sprite->setY(y);
        for (int column = 0; column < 3; ++column) {
            QZ2::Label* label = labelIn(sprite, kColumnNames[column]);
            // A hand-edited score file can hold any length of text: a label that
            // would grow with it is cut to its column instead (one without a
            // width has no column and keeps growing).
            if (label && label->getWrapStyle() == QZ2::Label::AutoWidth && label->getAreaWidth() > 0.0f)
                label->setWrapStyle(QZ2::Label::Truncate);
            rowLabels[row][column] = label;
        }
        // Rows stack downwards by their own height: a template at y 100 with rows 20 high gives
        // 100, 120 and so on to 280. A row without a shape adds nothing.
        y += sprite->shape ? sprite->getHeight() : 0.0f;
        // Linking takes the tree's reference and clears the obsolete mark.
        QZ2::GameNode::addChild(sprite, componentContainer);
    }
    setComponentCallback("BUTTON_OK", this, &DialogKavrin::closeSelf);
}

bool DialogHighScore::show()
{
    const bool shown = DialogKavrin::show();
    fillRows();
    fadeIn();
    return shown;
}

void DialogHighScore::fillRows()
{
    QZ2::HighScoreTable* table = defaultHighScoreTable();
    // With three entries rows 0 to 2 are filled and rows 3 to 9 get dashes below; without a table
    // the dashes start at row 0.
    const int entries = table ? std::min(table->entries.count, kRows) : 0;
    const std::string format =
        QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getString("TEXT_HIGHSCORES_TOTAL") : "";
    for (int row = 0; row < entries; ++row) {
        const QZ2::HighScoreEntry* entry = table->entries[row].get();
        std::string extra;
        // An entry of another kind has no extra text and leaves that column empty.
        if (entry->isKindOf(kv::types::KavrinScoreEntry))
            extra = static_cast<const KavrinScoreEntry*>(entry)->extra;
        // The name as the player typed it.
        if (QZ2::Label* label = rowLabels[row][NameColumn])
            label->setTypedText(entry->name);
        setLabel(rowLabels[row][ScoreColumn], extra);
        setLabel(rowLabels[row][ExtraColumn],
                 formatDataText(format, entry->score, kScoreTextBytes, "TEXT_HIGHSCORES_TOTAL"));
    }
    for (int row = entries; row < kRows; ++row)
        for (QZ2::Label* label : rowLabels[row])
            setLabel(label, "-");
    if (highlightNewEntry && table && table->lastScore >= 0 && table->lastScore < kRows) {
        for (QZ2::Label* label : rowLabels[table->lastScore]) {
            if (!label)
                continue;
            newEntryBlink = new QZ2::ModifierBlink(128, 300, 300, 200, 0);
            QZ2::GameNode::queueModifier(label, newEntryBlink);
        }
    }
}
