/*
 * Loads the high-score tables from one shared file into memory and writes them back as a whole.
 * The registrations below tie this to the application: the command makes the manager and calls
 * load, while saving and release have hooks of their own. load checks the file and hands its node
 * to readTables, which builds a HighScoreTable per item; putTablesInOrder then mends them and save
 * writes them through writeTables. The version must be set before load, as createInstance does,
 * because a file with another version is moved aside.
 */
#include "framework/app/HighScoreManager.h"

#include <algorithm>

#include "framework/app/Application.h"
#include "framework/app/ApplicationServices.h"
#include "framework/app/PropertyFields.h"
#include "framework/core/BasicProperties.h"
#include "framework/core/Platform.h"
#include "framework/core/PropertyNode.h"
#include "framework/files/PropertyStore.h"
#include "framework/core/PropertyValue.h"
#include "framework/core/PropertyVector.h"
#include "framework/core/Rand.h"
#include "framework/files/Files.h"

namespace QZ2 {

namespace {

void startHighScoreManager(Application&, const PropertyNode& entry)
{
    HighScoreManager::createInstance(entry.getString("version"))->load();
}

void saveHighScores()
{
    // A game whose manifest did not run the command has no manager here, and nothing is written.
    if (HighScoreManager* manager = HighScoreManager::instance)
        manager->save();
}

const ApplicationCommandRegistration kCommand("highscoremanager", &startHighScoreManager);
const ApplicationSaveRegistration kSave(SaveSlot::HighScores, &saveHighScores);
const ApplicationShutdownRegistration kRelease(ShutdownSlot::HighScoreManager, &releaseInstance<HighScoreManager>);

} // namespace

HighScoreTable* HighScoreTables::find(const std::string& name) const
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&](const Item& item) { return item.first == name; });
    return found == m_items.end() ? nullptr : found->second.get();
}

void HighScoreTables::set(const std::string& name, HighScoreTable* table)
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&](const Item& item) { return item.first == name; });
    if (found != m_items.end())
        found->second = table;
    else
        m_items.emplace_back(name, table);
}

HighScoreManager* HighScoreManager::createInstance(const std::string& version)
{
    auto* manager = new HighScoreManager();
    instance = manager;
    manager->addRef();
    manager->scramble = true;
    manager->version = version;
    // The test is on the argument: a version given by the manifest wins over the basic properties,
    // and with neither the version stays empty.
    if (version.empty() && BasicProperties::instance)
        manager->version = BasicProperties::instance->getString("HIGHSCORES_VERSION");
    return manager;
}

HighScoreManager::HighScoreManager()
{
    if (Random* random = Random::instance)
        uid = random->nextInt(0, 0x7FFFFFFF);
}

HighScoreManager::~HighScoreManager()
{
    // A manager that has been replaced as the instance must not clear the pointer to its
    // successor.
    if (instance == this)
        instance = nullptr;
}

std::string HighScoreManager::getScoresPath() const
{
    const std::string folder = getSharedDataFolder() + "/players";
    makeDirectoryPath(folder);
    return folder + "/scores.xml";
}

void HighScoreManager::load()
{
    SmartPtr<PropertyStore> store(new PropertyStore());
    store->setMode(getFileMode());
    const std::string path = getScoresPath();
    // A table that cannot be read is kept aside, not overwritten by the save below.
    if (!store->canLoad(path)) {
        // No file is the normal first start: nothing is moved, and the manager goes on with the
        // uid it drew and the tables it holds.
        if (store->getFault() != PropertyStore::Fault::Missing)
            moveAsideUnreadable(store->getMode(), path, store->getFaultText());
        return;
    }
    store->addFileName(path);
    store->loadAll();
    // Something other than a node may carry this name, so the chain below tests the entry's kind
    // first and uses node after that test.
    const AbstractProperty* entry = store->getProperty("highscoretables");
    PropertyNode* node = store->getNode("highscoretables");
    if (!entry || entry->kind() != PropertyKind::Node)
        moveAsideUnreadable(store->getMode(), path, "no score tables in it");
    else if (node->getString("version") != version)
        moveAsideUnreadable(store->getMode(), path, "version " + node->getString("version") + ", not " + version);
    else {
        readTables(*node);
        putTablesInOrder(makeStoredFileName(store->getMode(), path));
    }
    // Runs after a move aside too: the shared path then gets a fresh file with this version, the
    // drawn uid and whatever tables are held.
    save();
}

void HighScoreManager::putTablesInOrder(const std::string& fileName)
{
    std::string mended;
    for (const auto& [name, table] : tables) {
        // Counted before putInOrder, which may drop rows: a table of 12 with a maximum of 10 is
        // told as "(12 rows, 10 kept)".
        const int rows = table->entries.count;
        if (!table->putInOrder())
            continue;
        mended += std::string(mended.empty() ? "" : ", ") + "\"" + name + "\" (" + std::to_string(rows) + " rows, " +
                  std::to_string(table->entries.count) + " kept)";
    }
    if (!mended.empty())
        Platform::debugLog("", "Warning: " + fileName +
                                   ": high-score rows out of order or past their table's maximum were sorted and the best "
                                   "kept: " + mended + "\n");
}

bool HighScoreManager::save()
{
    SmartPtr<PropertyStore> store(new PropertyStore());
    store->setMode(getFileMode());
    auto* node = new PropertyNode("highscoretables", "HighScoreTables");
    store->add(node);
    writeTables(*node);
    store->setFileName(getScoresPath());
    return store->saveOrTell("the high scores");
}

void HighScoreManager::readTables(PropertyNode& node)
{
    version = node.hasProperty("version") ? node.getString("version") : std::string("0.0");
    if (node.hasProperty("uid"))
        uid = node.getValue("uid")->getInt();
    if (!node.hasProperty("scoretables"))
        return;
    for (const SmartPtr<AbstractProperty>& item : node.getVector("scoretables")->items()) {
        SmartPtr<HighScoreTable> table(new HighScoreTable(*item->nodeOrEmpty()));
        // A loaded table never marks a row as just added.
        table->lastScore = -1;
        // A name that comes twice in the list keeps its first place but ends up with the later
        // table, as set replaces it.
        tables.set(item->name(), table);
    }
}

void HighScoreManager::writeTables(PropertyNode& node)
{
    addStringField(node, "version", version);
    addIntField(node, "uid", uid);
    auto* list = new PropertyVector("scoretables");
    node.add(list);
    for (const auto& [name, table] : tables) {
        // The table's name becomes its node's name, which readTables takes back through
        // item->name(). A table without rows is written too, so its direction and maximum are
        // kept.
        auto* tableNode = new PropertyNode(name, "ScoreTable");
        list->add(tableNode);
        table->write(*tableNode);
    }
}

} // namespace QZ2
