// The resource manager's place in the application: the manifest's "resourcemanager"
// command (index files, preload sections, background sections) and its release at
// shutdown, which stops and joins the loader thread first.
#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/resources/ResourceManagerWin32.h"

namespace QZ2 {

namespace {

void startResourceManager(Application& app, const PropertyNode& entry)
{
    ResourceManagerWin32::runCommand(entry, [&app](AbstractProperty* item) { return app.isEntryEnabled(item); });
}

const ApplicationCommandRegistration kCommand("resourcemanager", &startResourceManager);
const ApplicationShutdownRegistration kRelease(ShutdownSlot::ResourceManager, &ResourceManagerWin32::destroyInstance);

} // namespace

} // namespace QZ2
