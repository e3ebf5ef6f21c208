#include "game/common/GameResources.h"

#include "framework/core/BasicProperties.h"

int gameConstant(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getInt(key) : 0;
}

std::string gameText(const std::string& key)
{
    return QZ2::BasicProperties::instance ? QZ2::BasicProperties::instance->getString(key) : std::string();
}
