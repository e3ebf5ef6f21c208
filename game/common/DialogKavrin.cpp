#include "game/common/DialogKavrin.h"

#include <algorithm>
#include <utility>

#include "framework/core/BasicProperties.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/render/Graphics.h"
#include "framework/render/ImageData.h"
#include "framework/render/ImageFrame.h"
#include "framework/render/Renderer.h"
#include "framework/scene/InputHandler.h"
#include "framework/scene/ModifierFunction.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/TaskRender.h"
#include "framework/scenes/Scene.h"
#include "game/common/GameSound.h"
#include "game/common/SceneKavrin.h"

namespace {

const QZ2::CreatorRegistration kCreator("DialogKavrin", &QZ2::createFromNode<DialogKavrin>);

// Blend modes of the drawing context: copy writes colour and alpha as given.
constexpr int kBlendCopy = 3;

int constant(const char* key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getInt(key) : 0;
}

float floatConstant(const char* key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getFloat(key) : 0.0f;
}

// The scene the dialog is in closes it (hides it, drops it from its cache). A
// dialog whose scene is not the current one (a transition runs) must still go:
// left there at alpha 0 it would cut off all input below it.
void closeInOwnScene(void* dialog, void*)
{
    auto* self = static_cast<DialogKavrin*>(dialog);
    for (QZ2::GameNode* node = self->parent; node; node = node->parent) {
        if (node->isKindOf(QZ2::types::Scene)) {
            static_cast<QZ2::Scene*>(node)->closeDialog(self->name);
            return;
        }
    }
    QZ2::Dialog::closeByName(self, nullptr);
}

// Hangs `modifier` under `parent` with the dialog as its client, so that the
// dialog's destruction takes it out of the tree.
QZ2::Modifier* hang(QZ2::Modifier* modifier, QZ2::Modifier* parent, QZ2::GameNode* client)
{
    modifier->setClient(client);
    return QZ2::Modifier::addChild(modifier, parent);
}

} // namespace

DialogKavrin::DialogKavrin(const QZ2::PropertyNode* node) : Dialog(node)
{
    if (node && node->hasProperty("dodarkenbackground")) {
        const std::string value = node->getString("dodarkenbackground");
        darkenBackground = !value.empty() && value != "false";
    }
}

DialogKavrin::~DialogKavrin() = default;

void* DialogKavrin::queryInterface(const QZ2::TypeRecord* record)
{
    if (record == iGuiMethod::staticTypeRecord())
        return static_cast<iGuiMethod*>(this);
    return Dialog::queryInterface(record);
}

QZ2::PropertyNode& DialogKavrin::data() const
{
    return dataNode ? *dataNode : QZ2::emptyPropertyNode();
}

QZ2::Scene* DialogKavrin::owningScene()
{
    for (GameNode* node = parent; node; node = node->parent) {
        if (node->isKindOf(QZ2::types::Scene))
            return static_cast<QZ2::Scene*>(node);
    }
    return activeScene();
}

// --- showing -----------------------------------------------------------------------

namespace {

bool leftButtonHeld()
{
    const QZ2::InputHandler* input = QZ2::InputHandler::instance;
    return input && (input->mouseButtons & QZ2::MouseMessageData::LeftHeld) != 0;
}

} // namespace

bool DialogKavrin::show()
{
    const bool shown = Dialog::show();
    pressFromBefore = leftButtonHeld();
    if (closing) {
        // Shown again while it fades out: the close is called off (its fade, its
        // leaving the scene, its call-back), and the dialog is whole and listening.
        QZ2::GameNode::clearModifierQueue(this);
        fadingIn = false;
        setAlpha(255);
        onAppeared();
    }
    closing = false;
    answered = false;
    if (playSounds)
        playGameSound("SOUND_UI_DIALOG_OPEN", "default");
    if (darkenBackground)
        setUpDarkenedBackground();
    return shown;
}

bool DialogKavrin::showFaded()
{
    // The base's show: subclasses whose show is showFaded would recurse otherwise.
    const bool shown = DialogKavrin::show();
    fadeIn();
    return shown;
}

void DialogKavrin::enterBufferMode()
{
    if (useBuffer)
        return;
    setUseBuffer(true);
}

void DialogKavrin::leaveBufferMode()
{
    if (!useBuffer)
        return;
    setUseBuffer(false);
}

void DialogKavrin::inputOff()
{
    if (enabled) {
        enabled = false;
        resetInput();
    }
    recurseChildren = false;
}

void DialogKavrin::fadeIn()
{
    // Shown again half way in: the old fade would end first, let input on, and
    // the new one then start from nothing, a flash. The new fade replaces it.
    if (fadingIn)
        QZ2::GameNode::clearModifierQueue(this);
    fadingIn = true;
    enterBufferMode();
    inputOff();
    setAlpha(0);
    auto* fade = new QZ2::ModifierAlpha(constant("DIALOG_FADE_TIME"), 0, 255);
    fade->options |= QZ2::Modifier::Blocking;
    QZ2::GameNode::queueModifier(this, fade);
    QZ2::GameNode::queueModifier(this, new QZ2::ModifierFunction(this, &DialogKavrin::onAppearedCallback));
}

void DialogKavrin::onAppeared()
{
    // Let go while it came in, when it heard nothing.
    if (pressFromBefore && !leftButtonHeld())
        pressFromBefore = false;
    fadingIn = false;
    leaveBufferMode();
    enabled = true;
    recurseChildren = true;
}

bool DialogKavrin::onMouseDown(QZ2::MouseMessageData* data)
{
    pressFromBefore = false;
    return Dialog::onMouseDown(data);
}

bool DialogKavrin::takeStrayRelease()
{
    return std::exchange(pressFromBefore, false);
}

void DialogKavrin::onAppearedCallback(void* dialog, void*)
{
    static_cast<DialogKavrin*>(dialog)->onAppeared();
}

void DialogKavrin::burstIn()
{
    inputOff();
    const int burstTime = constant("DIALOG_BURST_TIME");
    const int lastBit = constant("DIALOG_BURST_LAST_BIT");
    const float minScale = floatConstant("DIALOG_BURST_MIN_SCALE");
    const float maxScale = floatConstant("DIALOG_BURST_MAX_SCALE");

    QZ2::Scene* scene = owningScene();
    QZ2::Modifier* root = scene ? static_cast<QZ2::Modifier*>(scene->getContainer()) : nullptr;
    if (!root)
        root = QZ2::AnimTree::instance;
    if (!root) { // nothing would ever run the burst: appear at once
        onAppeared();
        return;
    }
    // Scaled about its middle, the dialog grows where it will settle, not out of its
    // top-left corner; at scale 1 the pivot moves nothing.
    setPivot(QZ2::AnchorPoint::Center);
    auto* burst = new QZ2::ModifierContainer(true, "DialogBurst");
    QZ2::Modifier::addChild(burst, root);
    hang(new QZ2::ModifierAlpha(burstTime / 2, 0, 255), burst, this);
    QZ2::Modifier* grow = hang(new QZ2::ModifierScale(burstTime - lastBit, minScale, maxScale, false), burst, this);
    QZ2::Modifier* shrink = hang(new QZ2::ModifierScale(lastBit, maxScale, 1.0f, false), grow, this);
    hang(new QZ2::ModifierFunction(this, &DialogKavrin::onAppearedCallback), shrink, this);
}

// --- closing -----------------------------------------------------------------------

void DialogKavrin::close()
{
    if (closing)
        return;
    closing = true;
    enterBufferMode();
    inputOff();
    auto* fade = new QZ2::ModifierAlpha(constant("DIALOG_FADE_TIME"), 255, 0);
    fade->options |= QZ2::Modifier::Blocking;
    QZ2::GameNode::queueModifier(this, fade);
    QZ2::GameNode::queueModifier(this, new QZ2::ModifierFunction(this, &closeInOwnScene));
    const QZ2::iGuiMethod& callback = closeCallback();
    if (callback.function)
        QZ2::GameNode::queueModifier(this, new QZ2::ModifierFunction(callback.object, callback.function));
    if (playSounds)
        playGameSound("SOUND_UI_DIALOG_CLOSE", "default");
}

bool DialogKavrin::takeAnswer()
{
    if (answered || closing)
        return false;
    answered = true;
    inputOff();
    return true;
}

void DialogKavrin::closeSelf(void* dialog, void*)
{
    auto* object = static_cast<QZ2::BaseObject*>(dialog);
    if (!object || !object->isKindOf(kv::types::DialogKavrin))
        return;
    auto* self = static_cast<DialogKavrin*>(object);
    self->closeCallback().object = self;
    self->close();
}

void DialogKavrin::setCloseCallback(void* target, QZ2::iGuiMethod::Function call)
{
    closeCallback().object = target;
    closeCallback().function = call;
}

// --- darkened background -----------------------------------------------------------

QZ2::RectF DialogKavrin::frameOnScreen() const
{
    const QZ2::ImageFrame* frame = frameImage ? frameImage->getFirstFrame() : nullptr;
    if (!frame || !componentContainer)
        return {getX(), getY(), getWidth(), getHeight()};
    return {componentContainer->getX(), componentContainer->getY(), float(frame->width), float(frame->height)};
}

QZ2::RectF DialogKavrin::frameOf(const QZ2::Dialog& dialog)
{
    if (dialog.isKindOf(kv::types::DialogKavrin))
        return static_cast<const DialogKavrin&>(dialog).frameOnScreen();
    return {dialog.getX(), dialog.getY(), dialog.getWidth(), dialog.getHeight()};
}

void DialogKavrin::setUpDarkenedBackground()
{
    QZ2::Renderer* renderer = QZ2::Renderer::instance;
    if (!renderer)
        return;
    if (frameImage) {
        // Shown again (lifted above a newer dialog): already spread over the screen,
        // its frame and components in place; centring moved only the buffer.
        setPosition(0.0f, 0.0f);
        drawDarkenedBackground();
        return;
    }
    Dialog::redrawBuffer();
    QZ2::Image* frame = getImage();
    // The new buffer is made first: without it the dialog stays as it is, undarkened.
    QZ2::SmartPtr<QZ2::Image> buffer(frame ? renderer->createRenderTargetImage(kScreenWidth, kScreenHeight, true)
                                           : renderer->createImage(kScreenWidth, kScreenHeight));
    if (!buffer || !buffer->getFirstFrame())
        return;
    movable = false;
    frameImage = frame;
    if (painter) {
        const float width = getWidth();
        const float height = getHeight();
        setPainter(nullptr);
        setLayer(nullptr);
        changed = true;
        setWidth(width);
        setHeight(height);
    }
    componentContainer->setPosition(getX(), getY());
    setPosition(0.0f, 0.0f);
    if (buffer.get() != getImage()) {
        setImage(buffer.get());
        changed = true;
    }
    drawDarkenedBackground();
}

void DialogKavrin::redrawBuffer()
{
    if (!frameImage) {
        Dialog::redrawBuffer();
        return;
    }
    drawDarkenedBackground();
}

void DialogKavrin::drawDarkenedBackground()
{
    QZ2::Renderer* renderer = QZ2::Renderer::instance;
    QZ2::Image* buffer = getImage();
    QZ2::ImageFrame* bufferFrame = buffer ? buffer->getFirstFrame() : nullptr;
    if (!renderer || !bufferFrame)
        return;
    const uint32_t dark = uint32_t(constant("DIALOG_BACKGROUND_ALPHA") & 0xFF) << 24;
    if (!frameImage) {
        QZ2::ImageData* pixels = bufferFrame->imageData.get();
        if (pixels && pixels->lock(false)) {
            auto* bytes = static_cast<unsigned char*>(pixels->getBits());
            for (int row = 0; row < pixels->height; ++row)
                std::fill_n(reinterpret_cast<uint32_t*>(bytes + row * pixels->pitch), pixels->pitch / 4, dark);
            pixels->unlock();
        }
        changed = false;
        needsRedraw = true;
        return;
    }
    QZ2::SmartPtr<QZ2::Image> dot(renderer->createImage(1, 1));
    QZ2::ImageData* dotPixels = dot && dot->getFirstFrame() ? dot->getFirstFrame()->imageData.get() : nullptr;
    if (!dotPixels || !dotPixels->lock(false))
        return;
    *static_cast<uint32_t*>(dotPixels->getBits()) = dark;
    dotPixels->unlock();

    QZ2::SmartPtr<QZ2::Graphics> pass(buffer->createGraphics());
    pass->begin();
    pass->copyFrom(*this);
    pass->setAlpha(255);
    pass->setScale(1.0f);
    pass->position = {0.0f, 0.0f};
    const int blend = pass->blendMode;
    // The darkening replaces whatever the buffer held, its alpha kept as given.
    pass->setBlendMode(kBlendCopy);
    pass->setImageFrame(dot->getFirstFrame());
    pass->setBounds(0.0f, 0.0f, float(kScreenWidth), float(kScreenHeight));
    pass->drawImage();
    pass->setBlendMode(blend);
    pass->setImageFrame(frameImage->getFirstFrame());
    pass->drawImageOffset(componentContainer->getX(), componentContainer->getY());
    if (useBuffer) {
        const bool wasVisible = componentContainer->visible;
        componentContainer->setVisible(true);
        QZ2::TaskRender::renderTree(componentContainer, *pass, &QZ2::TaskRender::isDrawn, &QZ2::TaskRender::drawNode);
        componentContainer->setVisible(wasVisible);
    }
    const bool failed = !pass->end();
    if (failed != changed)
        needsRedraw = true;
    changed = failed;
}
