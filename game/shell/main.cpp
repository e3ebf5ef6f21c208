// The process entry: one application, run from its manifest, released when done.
#include <cstdlib>

#include "framework/app/Application.h"

int main()
{
    auto* application = new QZ2::Application("properties/application.xml");
    application->addRef();
    application->run();
    application->release();
    // A start that failed ends with a failure status, for scripts and launchers.
    return QZ2::Application::failed ? EXIT_FAILURE : EXIT_SUCCESS;
}
