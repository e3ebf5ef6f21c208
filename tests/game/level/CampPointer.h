#pragma once
// The pointer on a camp through the real dispatch: the level shown with its input
// on, mouse messages queued as the window delivers them and handed out by the
// input handler's frame. A test fixture takes it as a base beside the camp's.
#include "framework/core/Point.h"
#include "framework/core/SmartPtr.h"
#include "framework/platform/Message.h"
#include "framework/scene/InputHandler.h"
#include "game/level/SceneGame.h"

namespace kv::test {

class CampPointer {
public:
    // Shown with input on, as a resumed scene is (the level's own resume would
    // start the day over).
    void startInput(SceneGame& level)
    {
        level.setVisible(true);
        level.enabled = true;
        level.recurseChildren = true;
        input = new QZ2::InputHandler(&level);
        QZ2::InputHandler::instance = input.get();
    }
    void stopInput()
    {
        QZ2::InputHandler::instance = nullptr;
        input = nullptr;
    }
    void queue(float x, float y, int kind)
    {
        const bool down = kind == QZ2::MessageType::LeftDown;
        QZ2::Message message(new QZ2::MouseMessageData(x, y, down ? 1 : 0, false), kind);
        input->handleMessage(&message);
    }
    void frame() { input->update(16); }
    // One message in a frame of its own.
    void mouse(float x, float y, int kind)
    {
        queue(x, y, kind);
        frame();
    }
    // A move there, a press and a release; in one frame, or each in a frame of its own.
    void click(QZ2::PointF at, bool oneFrame = true)
    {
        for (int kind : {QZ2::MessageType::MouseMove, QZ2::MessageType::LeftDown, QZ2::MessageType::LeftUp}) {
            queue(at.x, at.y, kind);
            if (!oneFrame)
                frame();
        }
        if (oneFrame)
            frame();
    }
    void moveTo(QZ2::PointF at) { mouse(at.x, at.y, QZ2::MessageType::MouseMove); }

    QZ2::SmartPtr<QZ2::InputHandler> input;
};

} // namespace kv::test
