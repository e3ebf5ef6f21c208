// The script host's place in the application: the manifest's "lua" command. The
// host is never released: nodes drop their script references up to the end.
#include "framework/app/ApplicationServices.h"
#include "framework/core/Lua.h"

namespace QZ2 {

namespace {

void startLua(Application&, const PropertyNode&)
{
    if (Lua::instance)
        return;
    createInstance<Lua>()->initialize();
}

const ApplicationCommandRegistration kCommand("lua", &startLua);

} // namespace

} // namespace QZ2
