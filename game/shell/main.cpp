// The process entry: one application, run from its manifest, released when done.
#include "framework/app/Application.h"

int main()
{
    auto* application = new QZ2::Application("properties/application.xml");
    application->addRef();
    application->run();
    application->release();
    return 0;
}
