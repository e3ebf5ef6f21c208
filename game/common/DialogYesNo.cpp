#include "game/common/DialogYesNo.h"

#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/gui/Button.h"
#include "framework/gui/Label.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scenes/Scene.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogYesNo", &QZ2::createFromNode<DialogYesNo>);

template <class T>
T* componentOf(QZ2::Dialog& dialog, const std::string& name, const QZ2::TypeRecord& record)
{
    QZ2::Sprite* component = dialog.findComponent(name);
    return component && component->isKindOf(record) ? static_cast<T*>(component) : nullptr;
}

std::string textOf(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getString(key) : std::string();
}

} // namespace

DialogYesNo::DialogYesNo(const QZ2::PropertyNode* node) : DialogKavrin(node) {}

DialogYesNo::~DialogYesNo() = default;

DialogYesNo* DialogYesNo::ask(QZ2::Scene* scene, const std::string& messageKey, const std::string& headerKey,
                              void* yesObject, QZ2::iGuiMethod::Function yesFunction, void* noObject,
                              QZ2::iGuiMethod::Function noFunction)
{
    if (!scene)
        return nullptr;
    scene->closeDialog(messageKey);
    QZ2::Dialog* made = scene->getDialog("DIALOG_YESNO", messageKey);
    if (!made || !made->isKindOf(kv::types::DialogYesNo)) {
        if (made) {
            QZ2::Platform::debugLog(std::string(), "DIALOG_YESNO builds no yes/no dialog; question '" + messageKey +
                                                       "' not asked.\n");
            scene->closeDialog(messageKey);
        }
        return nullptr;
    }
    auto* dialog = static_cast<DialogYesNo*>(made);
    dialog->setUp(textOf(messageKey), textOf(headerKey), yesObject, yesFunction, noObject, noFunction);
    return dialog;
}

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
    // Setting the present values again lays the frame and the buffer out anew.
    if (yesButton)
        yesButton->setY(yesButton->getY());
    if (noButton)
        noButton->setY(noButton->getY());
    setHeight(getHeight());
}

void DialogYesNo::setMessage(const std::string& message)
{
    if (!messageLabel)
        return;
    messageLabel->setText(message);
    messageLabel->updateLayout();
    setHeight(getHeight());
}

void DialogYesNo::makeOkOnly()
{
    if (noButton) {
        noButton->setVisible(false);
        noButton->setEnabled(false);
    }
    if (!yesButton)
        return;
    yesButton->setAnchor(QZ2::AnchorPoint::Top);
    yesButton->setX(getWidth() / 2.0f);
    if (QZ2::ResourceManager::instance) {
        if (QZ2::Image* ok = QZ2::ResourceManager::instance->getImage("BUTTON_OK", "default"))
            yesButton->setImage(ok);
    }
}
