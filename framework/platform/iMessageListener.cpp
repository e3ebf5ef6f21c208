/*
 * Takes a dying listener off the window's bus; does nothing without a window.
 */
#include "framework/platform/iMessageListener.h"

#include "framework/platform/GameWindow.h"

namespace QZ2 {

iMessageListener::~iMessageListener()
{
    if (GameWindow* window = GameWindow::instance)
        window->messageHandler.removeListener(this);
}

} // namespace QZ2
