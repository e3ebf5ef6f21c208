/*
 * Builds a dialog's picture in two stages, and shows, moves and wires up the dialog. The painter
 * draws the frame into layer; composePicture copies layer into image, adding the components when
 * useBuffer is on, and Sprite::render draws the result. The painter's changed asks for a new
 * layer, the dialog's changed for a new picture, and a failed pass leaves its mark set for the
 * next render. recurseChildren is off until show, and goes off again on hide and during a drag.
 * Sizes are kept both as asked for and as fitted to the painter.
 */
#include "framework/gui/Dialog.h"

#include <cmath>
#include <cstdlib>

#include "framework/core/MissingNames.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/DataManager.h"
#include "framework/gui/AbstractPainter.h"
#include "framework/platform/GameWindow.h"
#include "framework/platform/Message.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"
#include "framework/render/Renderer.h"
#include "framework/resources/ResourceImage.h"
#include "framework/resources/ResourceManager.h"
#include "framework/scene/TaskRender.h"

namespace QZ2 {

namespace {

const CreatorRegistration registration("Dialog", &createFromNode<Dialog>);

constexpr int kBlendCopy = 3;

CloseDialogHandler s_closeDialogHandler = nullptr;

// Holds `next` and drops `held`.
template <class T>
void hold(T*& held, T* next)
{
    // The new reference is taken before the old one goes, so holding the same object again cannot
    // destroy it in between; the member is already switched when release runs.
    if (next)
        next->addRef();
    T* old = held;
    held = next;
    if (old)
        old->release();
}

bool frameSizeDiffers(const Image* image, float width, float height)
{
    const ImageFrame* frame = image ? image->getFirstFrame() : nullptr;
    return !frame || float(frame->width) != width || float(frame->height) != height;
}

} // namespace

// --- construction --------------------------------------------------------------------

Dialog::Dialog(const PropertyNode* node) : Panel(node)
{
    recurseChildren = false;
    exclusive = true;
    if (!node)
        return;
    dataNode = const_cast<PropertyNode*>(node);
    dataNode->addRef();
    if (AbstractProperty* components = node->getProperty("components"))
        addComponents(components->vectorOrEmpty(), this);
    readDialogKeys(*node);
}

Dialog::~Dialog()
{
    hold<AbstractPainter>(painter, nullptr);
    hold<Image>(layer, nullptr);
    hold<PropertyNode>(dataNode, nullptr);
}

void* Dialog::queryInterface(const TypeRecord* record)
{
    if (record == iInputListener::staticTypeRecord())
        return static_cast<iInputListener*>(this);
    return Panel::queryInterface(record);
}

void Dialog::readDialogKeys(const PropertyNode& node)
{
    if (node.hasProperty("movable"))
        movable = node.getValue("movable")->getBool();
    if (node.hasProperty("usebuffer"))
        setUseBuffer(node.getValue("usebuffer")->getBool());
    // This has to be known before readPainter, which fits the size by it. The background is read
    // last because its picture's size replaces the one the painter keys gave.
    if (node.hasProperty("autoenlarge"))
        setAutoEnlarge(node.getValue("autoenlarge")->getBool());
    if (node.hasProperty("autocenter"))
        autoCenter = node.getValue("autocenter")->getBool();
    readPainter(node);
    readBackground(node);
}

void Dialog::readPainter(const PropertyNode& node)
{
    // A painter written in the node wins over one named by "painterid"; an unknown id is noted and
    // leaves the dialog without a painter.
    PropertyNode* painterNode = nullptr;
    if (node.hasProperty("painter")) {
        painterNode = node.getNode("painter");
    } else if (node.hasProperty("painterid") && DataManager::instance) {
        if (PropertyNode* blueprints = DataManager::instance->getBlueprints()) {
            const std::string id = node.getString("painterid");
            if (blueprints->hasProperty(id))
                painterNode = blueprints->getNode(id);
            else
                MissingNames::note("blueprint", id);
        }
    }
    hold<AbstractPainter>(painter, nullptr);
    BaseObject* object = painterNode ? ObjectFactory::get().createObject(painterNode) : nullptr;
    if (object && !object->isKindOf(types::AbstractPainter)) {
        Platform::debugLog(std::string(), "Dialog '" + name + "': painter of class '" + painterNode->typeName() +
                                              "' is no painter; skipped.\n");
        SmartPtr<BaseObject> discard(object);
        object = nullptr;
    }
    // Without a painter the present size becomes the size asked for, so a painter set later starts
    // from it.
    if (!object) {
        wantedWidth = getWidth();
        wantedHeight = getHeight();
        return;
    }
    setPainter(static_cast<AbstractPainter*>(object));
    if (!autoEnlarge)
        return;
    // A missing key reads as 0, and fitting 0 gives the smallest frame the pictures fill whole; a
    // refused value leaves the size alone.
    float size = 0.0f;
    if (readFrameSize(node, "minwidth", size))
        setWidth(size);
    if (readFrameSize(node, "minheight", size))
        setHeight(size);
}

bool Dialog::readFrameSize(const PropertyNode& node, const char* key, float& size)
{
    if (!node.hasProperty(key)) {
        size = 0.0f;
        return true;
    }
    const std::string text = node.getString(key);
    size = node.getValue(key)->getFloat();
    // The frame is painted into a picture of that size: it must be one.
    if (std::isfinite(size) && size >= 0.0f && size <= float(Renderer::kMinimumTextureSize))
        return true;
    Platform::debugLog(std::string(), "Dialog '" + node.name() + "'" + inSourceFile(node.getProperty(key), &node) +
                                          ": \"" + key + "\" " + text +
                                          " is no frame size (0 to " + std::to_string(Renderer::kMinimumTextureSize) +
                                          "); refused, the dialog keeps its size.\n");
    return false;
}

void Dialog::readBackground(const PropertyNode& node)
{
    if (!node.hasProperty("background") || !ResourceManager::instance)
        return;
    ResourceObject* resource = ResourceManager::instance->getResource(node.getString("background"),
                                                                      node.getString("section"));
    if (!resource || !resource->isKindOf(types::ResourceImage))
        return;
    setLayer(static_cast<ResourceImage*>(resource)->getFirstImage());
    if (layer && layer->getFirstFrame()) {
        setWidth(float(layer->getFirstFrame()->width));
        setHeight(float(layer->getFirstFrame()->height));
    }
}

// --- settings ------------------------------------------------------------------------

void Dialog::setPainter(AbstractPainter* newPainter)
{
    if (newPainter == painter)
        return;
    hold(painter, newPainter);
    // A painter used before may have its mark clear, which would leave the old frame in the layer;
    // setting it forces a repaint.
    if (painter)
        painter->changed = true;
    changed = true;
    needsRedraw = true;
    // A size never asked for keeps the current one.
    setWidth(wantedWidth >= 0.0f ? wantedWidth : getWidth());
    setHeight(wantedHeight >= 0.0f ? wantedHeight : getHeight());
    needsRedraw = true;
}

void Dialog::setLayer(Image* newLayer)
{
    if (newLayer == layer)
        return;
    hold(layer, newLayer);
    changed = true;
    needsRedraw = true;
}

void Dialog::setUseBuffer(bool on)
{
    if (on == useBuffer)
        return;
    // In buffered mode composePicture draws the components into the picture, so the container is
    // hidden to keep them from being drawn a second time.
    componentContainer->setVisible(!on);
    useBuffer = on;
    changed = true;
    needsRedraw = true;
}

void Dialog::setAutoEnlarge(bool on)
{
    autoEnlarge = on;
}

float Dialog::fittedSize(float wanted, bool horizontal)
{
    // Once the picture has taken a screen-sized layer's size, the shape no longer
    // tells the frame's size; the size asked for does.
    if (wanted < 0.0f)
        return horizontal ? getWidth() : getHeight();
    // If the pictures fill 96 and 112 whole but nothing between, asking for 100 gives 112; without
    // autoEnlarge or a painter it stays 100.
    if (!autoEnlarge || !painter)
        return wanted;
    return horizontal ? painter->fitWidth(wanted) : painter->fitHeight(wanted);
}

void Dialog::setWidth(float width)
{
    // The size asked for is kept as it came: if 100 was fitted to 112, a painter set later starts
    // from 100 again, not from 112.
    wantedWidth = width;
    setSize(fittedSize(width, true), getHeight());
    changed = true;
    needsRedraw = true;
}

void Dialog::setHeight(float height)
{
    wantedHeight = height;
    setSize(getWidth(), fittedSize(height, false));
    changed = true;
    needsRedraw = true;
}

// --- components ----------------------------------------------------------------------

void Dialog::addComponent(GameNode* node, bool hookCallbacks)
{
    if (!node)
        return;
    GameNode::addChild(node, componentContainer);
    needsRedraw = true;
    changed = true;
    if (!hookCallbacks)
        return;
    // The dialog goes into void* as a BaseObject pointer because defaultComponentCallback casts it
    // back to that type. The lambda never reports a match, so the search goes on through the
    // subtree, and call-backs already set are left alone.
    GameNode::findInSubtree(static_cast<BaseObject*>(static_cast<GameNode*>(this)), node,
                            [](GameNode* each, void* dialog) {
                                if (auto* method = each->queryInterface<iGuiMethod>())
                                    if (!method->function) {
                                        method->object = dialog;
                                        method->function = &Dialog::defaultComponentCallback;
                                    }
                                return false;
                            });
}

void Dialog::removeComponent(GameNode* node)
{
    // The node is only marked here. componentNeedsRedraw skips obsolete nodes, so without the
    // marks below a buffered picture would go on showing it.
    if (node)
        node->setObsolete(true);
    needsRedraw = true;
    changed = true;
}

void Dialog::defaultComponentCallback(void* dialog, void* component)
{
    auto* object = static_cast<BaseObject*>(dialog);
    if (!object || !object->isKindOf(types::Dialog))
        return;
    auto* sender = static_cast<BaseObject*>(component);
    GameNode* senderNode = sender && sender->isKindOf(types::GameNode) ? static_cast<GameNode*>(sender) : nullptr;
    std::string command;
    if (senderNode && senderNode->isKindOf(types::Sprite))
        command = static_cast<Sprite*>(senderNode)->command;
    // The command wins over the name: a sprite with no command and the name "ok" sends "ok". A
    // sender that is no GameNode arrives as an empty command and a null node.
    if (command.empty() && senderNode)
        command = senderNode->name;
    static_cast<Dialog*>(object)->handleCommand(command, senderNode);
}

Sprite* Dialog::setComponentCallback(const std::string& componentName, void* object, iGuiMethod::Function function)
{
    Sprite* component = findComponent(componentName);
    if (!component)
        return nullptr;
    if (auto* method = component->queryInterface<iGuiMethod>()) {
        method->object = object;
        method->function = function;
    }
    return component;
}

Sprite* Dialog::setComponentCallback(const std::string& componentName, iGuiMethod::Function function)
{
    Sprite* component = findComponent(componentName);
    if (!component)
        return nullptr;
    if (auto* method = component->queryInterface<iGuiMethod>())
        method->function = function;
    return component;
}

// --- showing -------------------------------------------------------------------------

bool Dialog::show()
{
    if (autoCenter && GameWindow::instance) {
        const GameWindow& window = *GameWindow::instance;
        // Rounded down to whole pixels: a window 800 wide and a dialog 333 wide give 233.5, so x
        // becomes 233.
        setPosition(std::floor((float(window.width) - getWidth()) * 0.5f),
                    std::floor((float(window.height) - getHeight()) * 0.5f));
    }
    recurseChildren = true;
    changed = true;
    needsRedraw = true;
    return true;
}

void Dialog::hide()
{
    recurseChildren = false;
}

// --- input ---------------------------------------------------------------------------

bool Dialog::onMouseDown(MouseMessageData* data)
{
    if (!data || !hitTest(data->x, data->y))
        return false;
    if (movable) {
        // startX and startY stay at the press for the threshold test, while pressX and pressY
        // follow the pointer during the drag. The press counts as handled even when the dialog
        // cannot be moved.
        dragState = DragArmed;
        pressX = startX = data->x;
        pressY = startY = data->y;
    }
    return true;
}

bool Dialog::onMouseMove(MouseMessageData* data)
{
    if (!data)
        return false;
    if (dragState == DragArmed &&
        (std::fabs(std::trunc(data->x) - startX) > kDragThreshold || std::fabs(std::trunc(data->y) - startY) > kDragThreshold)) {
        // The components are cut off while the dialog moves; onMouseUp or resetInput joins them
        // again.
        recurseChildren = false;
        dragState = Dragging;
    }
    if (dragState == Dragging) {
        // Each move adds only the distance since the last one. The first also covers the way to
        // the threshold: pressed at 100 and turned into a drag at 120, the dialog moves by 20.
        setX(getX() + data->x - pressX);
        setY(getY() + data->y - pressY);
        pressX = data->x;
        pressY = data->y;
    }
    return false;
}

bool Dialog::onMouseUp(MouseMessageData* data)
{
    if (!data)
        return false;
    if (dragState == DragArmed) {
        dragState = DragNone;
        return hitTest(data->x, data->y);
    }
    if (dragState == Dragging) {
        recurseChildren = true;
        dragState = DragNone;
        return true;
    }
    return false;
}

void Dialog::resetInput()
{
    // A drag cut the components off; a reset must not leave them so.
    if (dragState == Dragging)
        recurseChildren = true;
    dragState = DragNone;
}

// --- drawing -------------------------------------------------------------------------

bool Dialog::componentNeedsRedraw()
{
    // The container is accepted though invisible, because setUseBuffer hides it in the very mode
    // that asks here.
    return GameNode::findInSubtree(componentContainer, componentContainer, [](GameNode* node, void* container) {
        return node->isKindOf(types::Sprite) && (node->visible || node == container) && !node->obsolete &&
               static_cast<Sprite*>(node)->needsRedraw;
    });
}

void Dialog::render(Graphics& graphics)
{
    // Without a buffer the components are not part of the picture, so their changes do not make it
    // stale.
    if (useBuffer && !changed && componentNeedsRedraw()) {
        changed = true;
        needsRedraw = true;
    }
    if (changed || (painter && painter->changed))
        redrawBuffer();
    Sprite::render(graphics);
}

void Dialog::redrawBuffer()
{
    // The picture is copied from the layer, so the layer comes first; if it cannot be made ready,
    // the marks stay set and the next render tries again.
    if (painter && !paintLayer())
        return;
    composePicture();
}

bool Dialog::paintLayer()
{
    if (layer && !layer->getFirstFrame())
        return false;
    Renderer* renderer = Renderer::instance;
    if (!renderer)
        return false;
    // A painter with a background of its own paints over the whole screen.
    const bool screenLayer = painter->hasBackground();
    // Rounded up, so a width of 200.4 gets 201 pixels and no edge is cut.
    const float layerW = screenLayer ? float(renderer->width) : std::ceil(getWidth());
    const float layerH = screenLayer ? float(renderer->height) : std::ceil(getHeight());
    if (frameSizeDiffers(layer, layerW, layerH)) {
        SmartPtr<Image> fresh(renderer->createRenderTargetImage(int(layerW), int(layerH), true));
        hold<Image>(layer, fresh.get());
        // A fresh target holds nothing of the frame, so the painter must paint even if nothing
        // else changed.
        painter->changed = true;
    }
    if (!painter->changed)
        return true;
    if (!layer->getFirstFrame())
        return false;
    SmartPtr<Graphics> context(layer->createGraphics());
    context->begin();
    // With a screen-sized layer the dialog's own size may already be the screen's, so the frame
    // goes to the container's place in the fitted size asked for.
    if (screenLayer)
        painter->paint(*context, componentContainer->getX(), componentContainer->getY(), fittedSize(wantedWidth, true),
                       fittedSize(wantedHeight, false));
    else
        painter->paint(*context, 0, 0, 0, 0);
    // A pass that fails is asked for again; one that succeeds makes the picture out of date.
    if (!context->end()) {
        painter->changed = true;
    } else if (!changed) {
        changed = true;
        needsRedraw = true;
    }
    return true;
}

void Dialog::composePicture()
{
    if (!layer) {
        if (changed) {
            changed = false;
            needsRedraw = true;
        }
        return;
    }
    ImageFrame* layerFrame = layer->getFirstFrame();
    Renderer* renderer = Renderer::instance;
    if (!changed || !layerFrame || !renderer)
        return;
    if (!image || getWidth() != float(layerFrame->width) || getHeight() != float(layerFrame->height)) {
        SmartPtr<Image> picture(renderer->createRenderTargetImage(layerFrame->width, layerFrame->height, true));
        setImage(picture.get());
    }
    if (!image)
        return;
    SmartPtr<Graphics> context(image->createGraphics());
    context->begin();
    context->setBlendMode(kBlendCopy);
    context->setImageFrame(layerFrame);
    context->drawImage();
    if (useBuffer) {
        // The container is hidden in this mode, so it is shown for the walk and then put back as
        // it was.
        const bool wasVisible = componentContainer->visible;
        componentContainer->setVisible(true);
        TaskRender::renderTree(componentContainer, *context, &TaskRender::isDrawn, &TaskRender::drawNode);
        componentContainer->setVisible(wasVisible);
    }
    const bool failed = !context->end();
    // changed is true at this point, so needsRedraw is set on success alone; after a failure
    // changed stays true and the next render composes again.
    if (failed != changed)
        needsRedraw = true;
    changed = failed;
}

// --- names and closing ---------------------------------------------------------------

const std::string& nameOfNode(BaseObject* object)
{
    // A reference is returned, so the empty answer needs a string that outlives the call; a node's
    // name lasts only as long as the node.
    static const std::string empty;
    if (object && object->isKindOf(types::GameNode))
        return static_cast<GameNode*>(object)->name;
    return empty;
}

void Dialog::closeByName(void* object, void*)
{
    // With no handler set, closing does nothing. The second argument is ignored, as the first
    // one's name says what to close.
    if (!object || !s_closeDialogHandler)
        return;
    s_closeDialogHandler(nameOfNode(static_cast<BaseObject*>(object)));
}

void closeDialogCallback(void* object, void* argument)
{
    Dialog::closeByName(object, argument);
}

void setCloseDialogHandler(CloseDialogHandler handler)
{
    // One handler serves all dialogs; a new one replaces the old, and null turns closeByName off.
    s_closeDialogHandler = handler;
}

CloseDialogHandler getCloseDialogHandler()
{
    return s_closeDialogHandler;
}

} // namespace QZ2
