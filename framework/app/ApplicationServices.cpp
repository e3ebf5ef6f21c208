/*
 * Keeps what services register and hands it back to the application: commands and prefetches are
 * found by name, task, shutdown and save functions by slot number, and the window hooks form a
 * single shared value. Registering only stores a function pointer; Application looks it up later
 * and makes the call. The tables have no lock, so registering must not overlap with reads from
 * another thread.
 */
#include "framework/app/ApplicationServices.h"

#include <array>
#include <map>

namespace QZ2::ApplicationServices {

namespace {

// Function-local tables: registrations run during static initialisation, in any order.
std::map<std::string, CommandFunction>& commands()
{
    static std::map<std::string, CommandFunction> table;
    return table;
}
std::map<std::string, CommandPrefetch>& prefetches()
{
    static std::map<std::string, CommandPrefetch> table;
    return table;
}
std::array<TaskFunction, int(TaskSlot::Count)>& tasks()
{
    // The braces set each entry to null, so a slot without a registration reads as null.
    static std::array<TaskFunction, int(TaskSlot::Count)> table{};
    return table;
}
std::array<ServiceFunction, int(ShutdownSlot::Count)>& shutdowns()
{
    static std::array<ServiceFunction, int(ShutdownSlot::Count)> table{};
    return table;
}
std::array<ServiceFunction, int(SaveSlot::Count)>& saves()
{
    static std::array<ServiceFunction, int(SaveSlot::Count)> table{};
    return table;
}
WindowSettingsHooks& hooks()
{
    static WindowSettingsHooks value;
    return value;
}

// Count itself is refused: SaveSlot has Count 2, so 0 and 1 pass and 2 fails.
template <class Table, class Slot>
bool inRange(const Table& table, Slot slot)
{
    return int(slot) >= 0 && size_t(slot) < table.size();
}

} // namespace

void registerCommand(const std::string& name, CommandFunction function) { commands()[name] = function; }

CommandFunction findCommand(const std::string& name)
{
    // Unlike operator[], find adds no empty entry for an unknown name.
    const auto it = commands().find(name);
    return it == commands().end() ? nullptr : it->second;
}

void registerPrefetch(const std::string& name, CommandPrefetch prefetch) { prefetches()[name] = prefetch; }

CommandPrefetch findPrefetch(const std::string& name)
{
    const auto it = prefetches().find(name);
    // The default has a null start, which makes runCommands pass the command over when it collects
    // prefetches.
    return it == prefetches().end() ? CommandPrefetch{} : it->second;
}

void registerTask(TaskSlot slot, TaskFunction function)
{
    if (inRange(tasks(), slot))
        tasks()[size_t(slot)] = function;
}

TaskFunction taskFunction(TaskSlot slot) { return inRange(tasks(), slot) ? tasks()[size_t(slot)] : nullptr; }

void registerShutdown(ShutdownSlot slot, ServiceFunction function)
{
    if (inRange(shutdowns(), slot))
        shutdowns()[size_t(slot)] = function;
}

ServiceFunction shutdownFunction(ShutdownSlot slot)
{
    return inRange(shutdowns(), slot) ? shutdowns()[size_t(slot)] : nullptr;
}

void registerSave(SaveSlot slot, ServiceFunction function)
{
    if (inRange(saves(), slot))
        saves()[size_t(slot)] = function;
}

ServiceFunction saveFunction(SaveSlot slot) { return inRange(saves(), slot) ? saves()[size_t(slot)] : nullptr; }

// Replaces both hooks together, so a member left null clears the earlier one.
void setWindowSettingsHooks(const WindowSettingsHooks& value) { hooks() = value; }

const WindowSettingsHooks& windowSettingsHooks() { return hooks(); }

} // namespace QZ2::ApplicationServices
