#pragma once
// The base of every game dialog: the framework's modal dialog plus the open and
// close sounds, an optional darkened full-screen background, two ways of coming
// in (a fade, and a burst that scales it up and back), a fading close that takes
// the dialog out of its scene, and a call-back run once it has closed.
//
// While it fades in, bursts or fades out it takes no input (it still cuts off
// everything below it). During a fade it is drawn from its buffer image alone,
// components painted in, so the whole picture fades as one.
//
// Ownership: built by a scene from a "dialogs" blueprint and cached there;
// retains its frame picture while darkened. The close call-back's object is not
// held: holding the level scene would make a cycle through its dialog cache.
// The fade and the call-backs run in the dialog's own modifier queue (and the
// burst in its scene's modifier container, every step with the dialog as
// client), so they go with the dialog when it is destroyed. Main thread only.
#include <vector>

#include "framework/core/Geometry.h"
#include "framework/core/SmartPtr.h"
#include "framework/gui/Dialog.h"
#include "framework/render/Image.h"
#include "framework/scene/iGuiMethod.h"
#include "game/common/GameTypeRecords.h"

namespace QZ2 {
class Scene;
}

class DialogKavrin : public QZ2::Dialog, public QZ2::iGuiMethod {
    QZ2_OBJECT(kv::types::DialogKavrin)

public:
    // The darkened background always covers the game's screen.
    static constexpr int kScreenWidth = 800;
    static constexpr int kScreenHeight = 600;

    // Reads "dodarkenbackground": true when set and neither empty nor "false".
    explicit DialogKavrin(const QZ2::PropertyNode* node);
    ~DialogKavrin() override;

    void* queryInterface(const QZ2::TypeRecord* record) override;
    using BaseObject::queryInterface;

    // The dialog's show, the open sound, then the darkened background.
    bool show() override;
    // In darkened mode the picture is the darkening, the frame and (buffered) the
    // components; otherwise the framework's composition.
    void redrawBuffer() override;
    virtual void drawDarkenedBackground();
    // What a score pop-up over the dialog keeps clear of besides its words, on the
    // screen: a board its words stand on, with room round it. None by default.
    [[nodiscard]] virtual std::vector<QZ2::RectF> popupKeepOuts() { return {}; }
    // Where the dialog's frame stands on the screen: on a darkened screen the
    // dialog's own picture covers everything and the frame keeps its place.
    [[nodiscard]] QZ2::RectF frameOnScreen() const;
    // The frame of a game dialog, else the dialog's own rectangle.
    [[nodiscard]] static QZ2::RectF frameOf(const QZ2::Dialog& dialog);

    // show, then fadeIn.
    bool showFaded();
    void fadeIn();
    void burstIn();
    // The call-back run with its object once the dialog has faded out and closed:
    // the dialog's own call-back part, set by whoever opens or answers it. Empty
    // until set; a direct close by the scene does not run it.
    QZ2::iGuiMethod& closeCallback() { return *this; }
    [[nodiscard]] const QZ2::iGuiMethod& closeCallback() const { return *this; }
    // Sets both parts of the close call-back.
    void setCloseCallback(void* target, QZ2::iGuiMethod::Function call);

    // Fades out, closes in the scene by name, then runs the close call-back once.
    // A second close while the first runs changes nothing.
    void close();
    // The first answer wins: false when the dialog has been answered or is
    // closing; otherwise it counts as answered, its input is cut off, and true.
    // For buttons whose answer leaves the dialog up (its scene leaves instead).
    [[nodiscard]] bool takeAnswer();
    // A button call-back (object = the dialog): the dialog becomes the close
    // call-back's object, its function kept, and it closes.
    static void closeSelf(void* dialog, void* sender);
    void setUpDarkenedBackground();

    // Buffer mode: the components hidden and drawn into the buffer only.
    void enterBufferMode();
    void leaveBufferMode();
    // Input off, reset, and the components cut off.
    void inputOff();
    // The end of a fade-in or burst: buffer mode left, input on.
    void onAppeared();
    static void onAppearedCallback(void* dialog, void* modifier);

    // A press that reaches the dialog (not one of its components) is a fresh one.
    bool onMouseDown(QZ2::MouseMessageData* data) override;
    // True, once, for the release of a press made before the dialog was shown
    // (a worker grabbed as the dialog came up): a dialog that acts on a release
    // anywhere lets that one go by.
    [[nodiscard]] bool takeStrayRelease();

    // The node the dialog was built from; the shared empty node when none.
    [[nodiscard]] QZ2::PropertyNode& data() const;

    bool playSounds = true;
    bool darkenBackground = false;
    QZ2::SmartPtr<QZ2::Image> frameImage;
    bool closing = false;
    bool answered = false; // since the last show
    bool fadingIn = false;  // a fade-in's steps wait in the queue
    bool pressFromBefore = false; // the left button was held when it was shown

protected:
    // The scene the dialog is in, else the active scene; null without either.
    [[nodiscard]] QZ2::Scene* owningScene();
};
