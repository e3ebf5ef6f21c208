// The process entry: the game's one application, run from its manifest, released when done.
#include "game/shell/KavrinMain.h"

int main()
{
    KavrinMain* application = createApplication();
    application->run();
    if (QZ2::Application::instance == application)
        QZ2::Application::instance = nullptr;
    application->release();
    return 0;
}
