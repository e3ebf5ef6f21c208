/*
 * Reveals a label's text by a countdown. update() and showWhole() just set how many letters are
 * due; showLetters() writes them to the label and ends the modifier once the count reaches the
 * text's length, which for an empty text is the first call.
 */
#include "game/shell/ModifierTypeText.h"

#include "framework/core/UTF8String.h"
#include "framework/gui/Label.h"
#include "game/common/GameResources.h"

ModifierTypeText::ModifierTypeText(QZ2::Label* label)
{
    options = Blocking;
    setClient(label);
    if (label) {
        fullText = label->getText();
        label->setText(std::string());
        label->setVisible(true);
    }
    countdown = letterTime();
}

int ModifierTypeText::letterTime() const
{
    return vignette ? gameConstant("TIME_TYPING_RATE_PER_LETTER_VIGNETTE") : 0;
}

void ModifierTypeText::update(int elapsedMs)
{
    countdown -= elapsedMs;
    if (countdown > 0)
        return;
    ++lettersShown;
    // Added, not reset, so lateness carries over: 10 ms late at 40 ms a letter leaves 30.
    countdown += letterTime();
    showLetters();
}

void ModifierTypeText::showWhole()
{
    lettersShown = QZ2::UTF8String(fullText).length();
    showLetters();
}

void ModifierTypeText::showLetters()
{
    const QZ2::UTF8String whole(fullText);
    if (client && client->isKindOf(QZ2::types::Label)) {
        auto* label = static_cast<QZ2::Label*>(client);
        label->setText(whole.substr(0, lettersShown).text);
        label->setVisible(true);
    }
    if (lettersShown >= whole.length())
        finish();
}
