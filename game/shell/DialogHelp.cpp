/*
 * Leafs through numbered picture pages, with page as the single state that picks the header text,
 * the picture and which buttons work. The buttons' static call-backs change page and then call
 * showPage, which refreshes the three together. show() starts over at page 1 behind a transparent
 * dialog and queues the fade-in to follow a delay.
 */
#include "game/shell/DialogHelp.h"

#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/ModifierDelay.h"
#include "framework/scene/ModifierFunction.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogHelp", &QZ2::createFromNode<DialogHelp>);

// The call-backs get an untyped object: null or an object of another kind gives null, and the
// click is then ignored.
DialogHelp* helpOf(void* object)
{
    auto* base = static_cast<QZ2::BaseObject*>(object);
    return base && base->isKindOf(kv::types::DialogHelp) ? static_cast<DialogHelp*>(base) : nullptr;
}

void startFade(void* help, void*)
{
    static_cast<DialogHelp*>(help)->fadeIn();
}

void enableButton(QZ2::Dialog& dialog, const char* name, bool on)
{
    QZ2::Sprite* button = dialog.findComponent(name);
    if (button && button->isKindOf(QZ2::types::Button))
        static_cast<QZ2::Button*>(button)->setEnabled(on);
}

} // namespace

DialogHelp::DialogHelp(const QZ2::PropertyNode* node) : DialogKavrin(node)
{
    if (QZ2::BasicProperties::instance)
        helpHeaders = QZ2::BasicProperties::instance->getVector("HELP_HEADERS");
    QZ2::Sprite* header = findComponent("LABEL_HEADER");
    headerLabel = header && header->isKindOf(QZ2::types::Label) ? static_cast<QZ2::Label*>(header) : nullptr;
    setComponentCallback("BUTTON_PREV", this, &DialogHelp::previousPage);
    setComponentCallback("BUTTON_NEXT", this, &DialogHelp::nextPage);
    setComponentCallback("BUTTON_OK", this, &DialogKavrin::closeSelf);
    screenSprite = findComponent("HELP_SCREEN");
}

DialogHelp::~DialogHelp() = default;

bool DialogHelp::show()
{
    const bool shown = DialogKavrin::show();
    updateHeader();
    // Transparent until the fade starts: the components too (drawn into the hidden
    // buffer), and nothing in it takes a click before it shows.
    setAlpha(0);
    enterBufferMode();
    inputOff();
    // Blocking holds back what is queued after it, so startFade waits for the delay to end.
    auto* delay = new QZ2::ModifierDelay(kFadeDelayMs);
    delay->options |= QZ2::Modifier::Blocking;
    QZ2::GameNode::queueModifier(this, delay);
    QZ2::GameNode::queueModifier(this, new QZ2::ModifierFunction(this, &startFade));
    page = 1;
    showPage();
    return shown;
}

void DialogHelp::showPage()
{
    updateHeader();
    if (screenSprite && QZ2::ResourceManager::instance)
        screenSprite->setImage(
            QZ2::ResourceManager::instance->getImage("HELP_SCREEN" + std::to_string(page), "help"));
    // These two lines keep page within 1 to kPages: previousPage and nextPage step it without a
    // check of their own.
    enableButton(*this, "BUTTON_PREV", page != 1);
    enableButton(*this, "BUTTON_NEXT", page != kPages);
}

void DialogHelp::updateHeader()
{
    if (!headerLabel)
        return;
    // Pages count from 1 and the headers from 0: page 4 reads item 3. A missing vector or an item
    // past its end leaves the text empty, which clears the header.
    const int item = page - 1;
    const QZ2::PropertyVector* headers = helpHeaders.get();
    std::string text;
    if (headers && item >= 0 && item < headers->count())
        headers->items()[item]->getString(text);
    headerLabel->setText(text);
}

void DialogHelp::previousPage(void* help, void*)
{
    if (DialogHelp* self = helpOf(help)) {
        --self->page;
        self->showPage();
    }
}

void DialogHelp::nextPage(void* help, void*)
{
    if (DialogHelp* self = helpOf(help)) {
        ++self->page;
        self->showPage();
    }
}
