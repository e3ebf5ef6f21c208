#include "framework/files/DataManager.h"

#include "framework/core/MissingNames.h"
#include "framework/core/ObjectFactory.h"
#include "framework/core/Platform.h"
#include "framework/files/DataPrefetch.h"
#include "framework/files/FileMode.h"
#include "framework/core/DataFaults.h"
#include "framework/files/StoreFault.h"
#include "framework/files/PropertyStore.h"

namespace QZ2 {

namespace {

// The children that the node still finds by name, in the order they were added:
// a "setup" entry that template resolution took off the name map is not built.
template <class Visit>
void forEachNamedChild(const PropertyNode& node, Visit visit)
{
    // A copy of the list: creators may edit the tree they are built from.
    const QZVector<SmartPtr<AbstractProperty>> children = node.children();
    for (const SmartPtr<AbstractProperty>& child : children)
        if (child && node.getProperty(child->name()) == child.get())
            visit(child.get());
}

// Builds one entry through the factory; the object lives on only if its creator
// stored it elsewhere.
void build(AbstractProperty* entry)
{
    if (entry->kind() == PropertyKind::Comment)
        return;
    if (!ObjectFactory::get().findCreator(entry->typeName())) {
        Platform::debugLog(std::string(), "No class named '" + entry->typeName() + "' to build '" + entry->name() +
                                              "' from; skipped.\n");
        return;
    }
    SmartPtr<BaseObject> object = ObjectFactory::get().createObject(entry);
}

bool isSection(const AbstractProperty* entry)
{
    if (entry->kind() != PropertyKind::Node)
        return false;
    const std::string& name = entry->name();
    return name == "setups" || name == "blueprints" || name == "dialogs" || name == "scenes";
}

} // namespace

DataManager::DataManager()
    : blueprints(new PropertyNode(std::string(), std::string())),
      dialogs(new PropertyNode(std::string(), std::string())),
      scenes(new PropertyNode(std::string(), std::string())),
      stores(new PropertyVector(std::string()))
{
}

DataManager::~DataManager() = default;

DataManager* DataManager::createInstance()
{
    auto* manager = new DataManager();
    manager->addRef();
    destroyInstance();
    instance = manager;
    return manager;
}

void DataManager::destroyInstance()
{
    if (DataManager* manager = instance) {
        instance = nullptr;
        manager->release();
    }
}

void DataManager::reload()
{
    stores->clear();
    loadFiles();
    stores->clear();
}

void DataManager::loadFiles()
{
    blueprints->clear();
    dialogs->clear();
    scenes->clear();

    // A loose file the worker read ahead as this load would read it is taken as it is.
    const bool readAhead = resolveFileMode(FILEMODE_DEFAULT) == FILEMODE_FILE && !keepComments;
    QZVector<PropertyStore*> loaded;
    for (const std::string& name : fileNames) {
        if (SmartPtr<PropertyStore> early = readAhead ? DataPrefetch::take(name) : nullptr) {
            early->setMode(FILEMODE_DEFAULT);
            stores->add(early.get());
            loaded.pushBack(early.get());
            continue;
        }
        auto* store = new PropertyStore(name);
        store->setCondenseWhiteSpace(false);
        store->setKeepComments(keepComments);
        stores->add(store); // held from here on
        // A file that fails contributes nothing: the screens, dialogs and days it
        // describes would be missing or dead, so the game cannot go on.
        if (!store->loadAll())
            DataFaults::report(name, QZ2::describeFault(*store), DataFaults::Need::Essential);
        loaded.pushBack(store);
    }

    // Constants and plain objects of every file, in file order.
    for (PropertyStore* store : loaded)
        forEachNamedChild(*store, [](AbstractProperty* entry) {
            if (!isSection(entry))
                build(entry);
        });
    // The setup templates of every file, before any reference to them is resolved.
    for (PropertyStore* store : loaded)
        if (PropertyNode* setups = store->getNode("setups"); setups != &emptyPropertyNode())
            createChildren(setups);
    for (PropertyStore* store : loaded)
        store->resolveSetup();
    for (PropertyStore* store : loaded)
        if (PropertyNode* properties = store->getNode("properties"); properties != &emptyPropertyNode())
            createChildren(properties);

    for (PropertyStore* store : loaded) {
        for (const auto& [section, merged] : {std::pair{"blueprints", blueprints.get()},
                                              std::pair{"dialogs", dialogs.get()},
                                              std::pair{"scenes", scenes.get()}}) {
            PropertyNode* target = merged;
            forEachNamedChild(*store->getNode(section), [target](AbstractProperty* entry) { target->add(entry); });
        }
    }
}

void DataManager::createChildren(PropertyNode* node)
{
    if (!node)
        return;
    forEachNamedChild(*node, [](AbstractProperty* entry) { build(entry); });
}

BaseObject* DataManager::createFromBlueprint(const std::string& name)
{
    const AbstractProperty* entry = scenes->getProperty(name);
    if (!entry || entry->kind() != PropertyKind::Node) {
        Platform::debugLog(std::string(), "No scene named '" + name + "' to build.\n");
        MissingNames::note("blueprint", name);
        return nullptr;
    }
    AbstractProperty* node = scenes->getProperty(name);
    if (!ObjectFactory::get().findCreator(node->typeName())) {
        Platform::debugLog(std::string(), "No class named '" + node->typeName() + "' to build scene '" + name +
                                              "' from.\n");
        return nullptr;
    }
    return ObjectFactory::get().createObject(node);
}

} // namespace QZ2
