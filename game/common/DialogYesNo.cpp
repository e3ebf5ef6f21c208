/*
 * Asks a two-button question in a box that grows to fit its words. The constructor records the
 * blueprint's geometry, and every later layout is worked out from that record, so repeated fitting
 * does not add up. The static ask obtains the dialog from the scene under the message key and
 * hands it to setUp, which finds the labels and buttons, hooks the answers and fits the box. A
 * later setMessage or makeOkOnly depends on the parts setUp found, and fits again.
 */
#include "game/common/DialogYesNo.h"

#include <algorithm>

#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scenes/Scene.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogYesNo", &QZ2::createFromNode<DialogYesNo>);

// Null when the component is absent or of another kind. The record must describe T, since the cast
// relies on that check alone.
template <class T>
T* componentOf(QZ2::Dialog& dialog, const std::string& name, const QZ2::TypeRecord& record)
{
    QZ2::Sprite* component = dialog.findComponent(name);
    return component && component->isKindOf(record) ? static_cast<T*>(component) : nullptr;
}

// Without loaded properties the text is empty.
std::string textOf(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getString(key) : std::string();
}

} // namespace

DialogYesNo::DialogYesNo(const QZ2::PropertyNode* node) : DialogKavrin(node)
{
    // The components already exist here, built by the base constructor, and still stand where the
    // blueprint put them.
    blueprint.width = getWidth();
    blueprint.height = getHeight();
    if (auto* header = componentOf<QZ2::Label>(*this, "HEADER", QZ2::types::Label)) {
        blueprint.headerX = header->getX();
        blueprint.headerArea = header->getAreaWidth();
    }
    if (auto* message = componentOf<QZ2::Label>(*this, "MESSAGE", QZ2::types::Label)) {
        blueprint.messageX = message->getX();
        blueprint.messageY = message->getY();
        blueprint.messageArea = message->getAreaWidth();
        blueprint.messageHeight = message->getAreaHeight();
    }
    if (auto* yes = componentOf<QZ2::Button>(*this, "BUTTON_YES", QZ2::types::Button)) {
        blueprint.yesX = yes->getX();
        blueprint.buttonY = yes->getY();
    }
    if (auto* no = componentOf<QZ2::Button>(*this, "BUTTON_NO", QZ2::types::Button))
        blueprint.noX = no->getX();
}

DialogYesNo::~DialogYesNo() = default;

DialogYesNo* DialogYesNo::ask(QZ2::Scene* scene, const std::string& messageKey, const std::string& headerKey,
                              void* yesObject, QZ2::iGuiMethod::Function yesFunction, void* noObject,
                              QZ2::iGuiMethod::Function noFunction)
{
    if (!scene)
        return nullptr;
    // The message key doubles as the dialog's name, so an earlier box for the same question is
    // closed before the scene is asked for one.
    scene->closeDialog(messageKey);
    QZ2::Dialog* made = scene->getDialog("DIALOG_YESNO", messageKey);
    if (!made || !made->isKindOf(kv::types::DialogYesNo)) {
        if (made) {
            QZ2::Platform::debugLog(std::string(), "DIALOG_YESNO builds no yes/no dialog; question '" + messageKey +
                                                       "' not asked.\n");
            // A dialog of the wrong kind must not stay in the scene under this question's name.
            scene->closeDialog(messageKey);
        }
        return nullptr;
    }
    auto* dialog = static_cast<DialogYesNo*>(made);
    dialog->setUp(textOf(messageKey), textOf(headerKey), yesObject, yesFunction, noObject, noFunction);
    return dialog;
}

// Without a function the button just closes the dialog by name, and buttonObject is ignored. A
// function without an object receives the dialog itself, which suits call-backs such as closeSelf.
QZ2::Button* DialogYesNo::hookButton(const std::string& buttonName, void* buttonObject,
                                     QZ2::iGuiMethod::Function buttonFunction)
{
    auto* button = componentOf<QZ2::Button>(*this, buttonName, QZ2::types::Button);
    if (!button)
        return nullptr;
    if (!buttonFunction)
        setComponentCallback(buttonName, this, &QZ2::Dialog::closeByName);
    else
        setComponentCallback(buttonName, buttonObject ? buttonObject : this, buttonFunction);
    return button;
}

void DialogYesNo::setUp(const std::string& message, const std::string& header, void* yesObject,
                        QZ2::iGuiMethod::Function yesFunction, void* noObject, QZ2::iGuiMethod::Function noFunction)
{
    messageLabel = componentOf<QZ2::Label>(*this, "MESSAGE", QZ2::types::Label);
    headerLabel = componentOf<QZ2::Label>(*this, "HEADER", QZ2::types::Label);
    yesButton = hookButton("BUTTON_YES", yesObject, yesFunction);
    noButton = hookButton("BUTTON_NO", noObject, noFunction);
    if (headerLabel) {
        headerLabel->setText(header);
        headerLabel->updateLayout();
    }
    if (messageLabel) {
        messageLabel->setText(message);
        messageLabel->updateLayout();
    }
    fitToWords();
}

// Fitting starts from the blueprint's width again, so a shorter message also shrinks a box that
// had grown. On a darkened box the text changes but the size stays.
void DialogYesNo::setMessage(const std::string& message)
{
    if (!messageLabel)
        return;
    messageLabel->setText(message);
    messageLabel->updateLayout();
    fitToWords();
}

void DialogYesNo::fitToWords()
{
    // Spread over the screen as a darkened box: its frame is painted already.
    if (frameImage)
        return;
    const float screenWidth = float(kScreenWidth) - 2.0f * kScreenMargin;
    const float screenHeight = float(kScreenHeight) - 2.0f * kScreenMargin;
    // The room the blueprint leaves beside the message and the header, and below.
    const float messageSides = blueprint.width - blueprint.messageArea;
    const float headerSides = blueprint.width - blueprint.headerArea;
    const float gapAboveButtons = blueprint.buttonY - (blueprint.messageY + blueprint.messageHeight);
    // A hidden No button does not count, so after makeOkOnly the Yes button alone sets the height
    // of the row.
    const float buttonHeight = std::max(yesButton ? yesButton->getHeight() : 0.0f,
                                        noButton && noButton->visible ? noButton->getHeight() : 0.0f);
    const float roomBelow = blueprint.height - blueprint.buttonY - buttonHeight;

    float width = blueprint.width;
    // A word that cannot be broken sets the least width: with a blueprint 400 wide and a message
    // area of 340, the sides take 60, and a word of 380 widens the box to 440. The screen's room
    // still caps it.
    if (messageLabel)
        width = std::max(width, messageLabel->widestUnbreakable() + messageSides);
    if (headerLabel) {
        headerLabel->updateLayout();
        width = std::max(width, headerLabel->textWidth + headerSides);
    }
    width = std::min(width, screenWidth);
    // A label keeps its margins: one anchored at its middle moves by half the growth.
    const auto share = [](const QZ2::Label& label) {
        // The remainder 0, 1 or 2 gives a share of 0, 0.5 or 1, so a growth of 40 moves the label
        // by 0, 20 or 40. An explicit anchor stays put.
        const int kind = label.anchor.kind;
        return kind >= QZ2::AnchorPoint::TopLeft && kind < QZ2::AnchorPoint::Explicit ? float(kind % 3) / 2.0f : 0.0f;
    };
    for (;;) {
        setWidth(width);
        const float growth = getWidth() - blueprint.width;
        const float shift = growth / 2.0f;
        float messageBottom = blueprint.messageY;
        if (messageLabel) {
            messageLabel->setAreaWidth(getWidth() - messageSides);
            messageLabel->setX(blueprint.messageX + growth * share(*messageLabel));
            messageLabel->updateLayout();
            messageBottom += messageLabel->getHeight();
        }
        if (headerLabel)
            headerLabel->setX(blueprint.headerX + growth * share(*headerLabel));
        // The buttons move down only when the message needs it: with the message at 80, a gap of
        // 20 and buttons at 160, a text 100 high puts them at 200, while one 50 high leaves them
        // at 160.
        const float buttonY = std::max(blueprint.buttonY, messageBottom + gapAboveButtons);
        if (yesButton) {
            yesButton->setX(okOnly ? getWidth() / 2.0f : blueprint.yesX + shift);
            yesButton->setY(buttonY);
        }
        if (noButton) {
            noButton->setX(blueprint.noX + shift);
            noButton->setY(buttonY);
        }
        setHeight(std::max(blueprint.height, buttonY + buttonHeight + roomBelow));
        // A text too long for the screen's height gets more width while there is some.
        if (getHeight() <= screenHeight || width >= screenWidth)
            break;
        width = std::min(screenWidth, width + messageSides);
    }
}

// Call after setUp, which finds the buttons. If there is no Yes button, No is still hidden but the
// box is not fitted again.
void DialogYesNo::makeOkOnly()
{
    if (noButton) {
        noButton->setVisible(false);
        noButton->setEnabled(false);
    }
    if (!yesButton)
        return;
    // Set before fitting, which would otherwise put the button back at its two-button place. The
    // top-middle anchor makes half the width its centre.
    okOnly = true;
    yesButton->setAnchor(QZ2::AnchorPoint::Top);
    yesButton->setX(getWidth() / 2.0f);
    if (QZ2::ResourceManager::instance) {
        if (QZ2::Image* ok = QZ2::ResourceManager::instance->getImage("BUTTON_OK", "default"))
            yesButton->setImage(ok);
    }
    fitToWords();
}
