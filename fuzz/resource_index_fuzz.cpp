// Any text read as a resource index builds sections (or none) and goes through
// registration, queueing, description and removal without a crash. Nothing is
// loaded: no loader thread runs and no resource file exists.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyVector.h"
#include "framework/files/PropertyStore.h"
#include "framework/resources/ResourceManagerWin32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QZ2::SmartPtr<QZ2::PropertyStore> store = new QZ2::PropertyStore("");
    if (!store->loadFromMemory(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    QZ2::SmartPtr<QZ2::ResourceManagerWin32> manager = new QZ2::ResourceManagerWin32();
    for (const auto& item : store->getVector("Sections")->items())
        manager->registerSection(new QZ2::ResourceSection(*item->nodeOrEmpty()));
    std::string text;
    for (const auto& [name, section] : manager->sections) {
        section->describe(text);
        manager->queueSection(name);
    }
    manager->getLoadProgress();
    while (!manager->sections.empty())
        manager->removeSection(manager->sections.begin()->first, false);
    return 0;
}
