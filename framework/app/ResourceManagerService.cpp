// The resource manager's place in the application: the manifest's "resourcemanager"
// command (index files, preload sections, background sections) and its release at
// shutdown, which stops and joins the loader thread first.
#include <string>
#include <vector>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/core/PropertyVector.h"
#include "framework/resources/ResourceManagerWin32.h"
#include "framework/resources/ResourcePrefetch.h"

namespace QZ2 {

namespace {

void startResourceManager(Application& app, const PropertyNode& entry)
{
    ResourceManagerWin32::runCommand(entry, [&app](AbstractProperty* item) { return app.isEntryEnabled(item); });
}

// The index files and the preloaded sections' pictures, read and decoded while the
// hardware check opens the window and its GL context, at the data manager's turn
// (the data files' parse, on its own worker, is then under way).
void prefetchResources(Application& app, const PropertyNode& entry)
{
    std::vector<std::string> indexFiles;
    for (const auto& item : entry.getVector("files")->items())
        if (app.isEntryEnabled(item.get()))
            indexFiles.push_back(item->nodeOrEmpty()->getString("file"));
    std::vector<std::string> sections;
    for (const auto& item : entry.getVector("preloadsections")->items())
        if (app.isEntryEnabled(item.get()))
            sections.push_back(item->nodeOrEmpty()->getString("section"));
    ResourcePrefetch::start(std::move(indexFiles), std::move(sections));
}

const ApplicationCommandRegistration kCommand("resourcemanager", &startResourceManager);
const ApplicationPrefetchRegistration kPrefetch("resourcemanager", {&prefetchResources, &ResourcePrefetch::stop, "datamanager"});
const ApplicationShutdownRegistration kRelease(ShutdownSlot::ResourceManager, &ResourceManagerWin32::destroyInstance);

} // namespace

} // namespace QZ2
