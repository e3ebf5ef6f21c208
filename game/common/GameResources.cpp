#include "game/common/GameResources.h"

#include "framework/core/BasicProperties.h"
#include "framework/resources/ResourceManager.h"

int gameConstant(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getInt(key) : 0;
}

std::string gameText(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getString(key) : std::string();
}

void queueSectionAndWait(const std::string& section)
{
    if (QZ2::ResourceManager* resources = QZ2::ResourceManager::instance) {
        resources->queueSection(section);
        resources->waitForSections();
    }
}
