#pragma once
// The native methods of the GUI's script classes, each list ended by a null
// name. Each class's constructor binds its script table with its list; the
// methods live beside the class (LabelScript.cpp, PanelScript.cpp,
// ButtonScript.cpp). Main thread only.
struct luaL_Reg;

namespace QZ2 {

// "nbx.Label": text, setText.
const luaL_Reg* labelScriptMethods();
// "nbx.Panel": addComponent.
const luaL_Reg* panelScriptMethods();
// "nbx.Button": enabled, isEnabled, setEnabled.
const luaL_Reg* buttonScriptMethods();

} // namespace QZ2
