#pragma once
// A panel shown modally: its input-listener part is exclusive, so while it is
// drawn every listener below it is cut off. A dialog is framed by a painter or
// given a background image, can be dragged when movable, centres itself when
// shown, and composes its picture off screen: the layer (the painter's frame or
// the background image) is copied into the dialog's own render-target image and,
// in buffered mode, the components are drawn into it too, so an unchanged dialog
// costs one textured quad per frame. Components built from its data get a
// default call-back that sends their command to the dialog's handleCommand.
//
// Ownership: holds one reference on its painter, its layer and the data node it
// was built from (scenes read it again). Main thread only.
#include <string>

#include "framework/gui/Panel.h"
#include "framework/scene/iGuiMethod.h"
#include "framework/scene/iInputListener.h"

namespace QZ2 {

class AbstractPainter;
class PropertyNode;

class Dialog : public Panel, public iInputListener {
    QZ2_OBJECT(types::Dialog)
public:
    enum DragState : int32_t { DragNone = 0, DragArmed = 1, Dragging = 2 };
    // A press must move further than this many pixels to start a drag.
    static constexpr int kDragThreshold = 3;

    // The panel part (its "panelcomponents" unhooked), then the "components"
    // (hooked) and the dialog keys of the node.
    explicit Dialog(const PropertyNode* node);
    ~Dialog() override;

    void* queryInterface(const TypeRecord* record) override;
    using BaseObject::queryInterface;
    void setWidth(float width) override;
    void setHeight(float height) override;
    void addComponent(GameNode* node, bool hookCallbacks) override;
    void removeComponent(GameNode* node) override;
    void render(Graphics& graphics) override;

    // Centres the dialog when autoCenter is set and gives its components input.
    virtual bool show();
    // Cuts the components off from input (the dialog still swallows it).
    virtual void hide();
    // Paints the painter's layer when needed and composes the picture.
    virtual void redrawBuffer();
    // Hooks the named component's click; answers the component, or null.
    virtual Sprite* setComponentCallback(const std::string& name, void* object, iGuiMethod::Function function);
    // The same, setting only the function.
    virtual Sprite* setComponentCallback(const std::string& name, iGuiMethod::Function function);

    // --- input --------------------------------------------------------------------
    bool onMouseMove(MouseMessageData* data) override;
    bool onMouseDown(MouseMessageData* data) override;
    bool onMouseUp(MouseMessageData* data) override;
    void resetInput() override;

    // --- settings -----------------------------------------------------------------
    // Each marks the picture changed when it changes something.
    void setPainter(AbstractPainter* newPainter);
    void setLayer(Image* newLayer);
    void setUseBuffer(bool on);
    void setAutoEnlarge(bool on);
    [[nodiscard]] AbstractPainter* getPainter() const { return painter; }
    [[nodiscard]] PropertyNode* getDataNode() const { return dataNode; }

    // The call-back that components built from data get: the dialog's
    // handleCommand with the component's command, or its name when that is empty.
    static void defaultComponentCallback(void* dialog, void* component);
    // The active scene closes its dialog named like the object's node. Usable as
    // a button call-back and as a function modifier's call-back.
    static void closeByName(void* object, void* argument);

    Image* layer = nullptr; // one reference held
    bool useBuffer = false;
    float pressX = 0.0f;
    float pressY = 0.0f;
    float startX = 0.0f;
    float startY = 0.0f;
    bool movable = false;
    int32_t dragState = DragNone;
    AbstractPainter* painter = nullptr; // one reference held
    float wantedWidth = -1.0f;
    float wantedHeight = -1.0f;
    bool changed = false;
    bool autoEnlarge = true;
    bool autoCenter = false;
    PropertyNode* dataNode = nullptr; // one reference held

private:
    void readDialogKeys(const PropertyNode& node);
    void readPainter(const PropertyNode& node);
    // A frame size key (0 when absent); false, with a message, for a value no
    // picture can take.
    static bool readFrameSize(const PropertyNode& node, const char* key, float& size);
    void readBackground(const PropertyNode& node);
    // Builds the painter layer (step one of redrawBuffer); false to stop.
    bool paintLayer();
    void composePicture();
    [[nodiscard]] bool componentNeedsRedraw();
    // The size `wanted` becomes: fitted by the painter when enlarging; the current
    // one when none was asked for.
    [[nodiscard]] float fittedSize(float wanted, bool horizontal);
};

// The node name of the object, or a shared empty text when it is null or no node.
const std::string& nameOfNode(BaseObject* object);

// Same function as Dialog::closeByName.
void closeDialogCallback(void* object, void* argument);

// How closeDialogCallback reaches the active scene: the scene layer above sets a
// function that makes its current scene close the dialog of that name. Without
// one the call does nothing.
using CloseDialogHandler = void (*)(const std::string& dialogName);
void setCloseDialogHandler(CloseDialogHandler handler);
[[nodiscard]] CloseDialogHandler getCloseDialogHandler();

} // namespace QZ2
