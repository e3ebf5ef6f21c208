// The process entry: the game's one application, run from its manifest, released when done.
#include <cstdlib>

#include "game/shell/KavrinMain.h"

int main()
{
    KavrinMain* application = createApplication();
    application->run();
    if (QZ2::Application::instance == application)
        QZ2::Application::instance = nullptr;
    application->release();
    // A start that failed ends with a failure status, for scripts and launchers.
    return QZ2::Application::failed ? EXIT_FAILURE : EXIT_SUCCESS;
}
