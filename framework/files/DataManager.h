#pragma once
// Loads the data files the manifest lists and turns them into what the rest of
// the system draws on: constants, texts and setup templates (handed to the basic
// properties through the object factory) and three merged node collections,
// "blueprints" (dialog painters), "dialogs" and "scenes" (screens, levels, story
// pages, transitions), from which objects are built on demand. Across files the
// last definition of a name wins.
//
// One global instance, made by the manifest's "datamanager" command after the
// basic properties and the archive; released at shutdown. The merged nodes share
// their children with the files' trees. Main thread only.
#include <string>

#include "framework/core/BaseObject.h"
#include "framework/core/PropertyNode.h"
#include "framework/core/PropertyVector.h"
#include "framework/core/QZVector.h"
#include "framework/core/SmartPtr.h"

namespace QZ2 {

class DataManager : public BaseObject, public iInstance<DataManager> {
public:
    DataManager();
    ~DataManager() override;
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

    // Makes the manager the instance and holds it once; releases one made before.
    static DataManager* createInstance();
    // Releases the instance and clears it.
    static void destroyInstance();

    // Loads every listed file again from scratch; the files' stores are released
    // once their contents are merged.
    virtual void reload();
    void loadFiles();

    void addFileName(const std::string& name) { fileNames.pushBack(name); }
    [[nodiscard]] const QZVector<std::string>& getFileNames() const { return fileNames; }

    // Builds every child of the node (comments and type names nobody registered
    // skipped) through the object factory; each object lives on only where its
    // creator stored it.
    void createChildren(PropertyNode* node);
    // The object the factory builds from the "scenes" entry of that name, not yet
    // retained; null (with a debug line) when the name or its type is unknown.
    [[nodiscard]] BaseObject* createFromBlueprint(const std::string& name);

    [[nodiscard]] PropertyNode* getBlueprints() const { return blueprints.get(); }
    [[nodiscard]] PropertyNode* getDialogs() const { return dialogs.get(); }
    [[nodiscard]] PropertyNode* getScenes() const { return scenes.get(); }
    // The files' stores while loading runs; empty otherwise.
    [[nodiscard]] PropertyVector* getStores() const { return stores.get(); }

private:
    QZVector<std::string> fileNames;
    SmartPtr<PropertyNode> blueprints;
    SmartPtr<PropertyNode> dialogs;
    SmartPtr<PropertyNode> scenes;
    SmartPtr<PropertyVector> stores;
    bool keepComments = false;
};

} // namespace QZ2
