#pragma once
// The player list's dialog as the shell's tests lay it out: five rows of 5 pixels
// 6 apart from y 2, the add, remove and OK buttons below, the row border, and
// the notes of the players above and below the rows and of a full list.
namespace shelltest {

inline constexpr const char* kPlayerSelectBlueprint =
    R"(<DialogPlayerSelect id="DIALOG_PLAYERSELECT" x="0" y="0" width="60" height="48">
    <Button id="namebutton" y="2" width="20" height="5" spacing="6"/>
    <Label id="namelabel" width="20" height="5"/>
    <Vector id="components">
      <Button name="BUTTON_ADD" x="2" y="38" width="10" height="8"/>
      <Button name="BUTTON_REMOVE" x="14" y="38" width="10" height="8"/>
      <Button name="BUTTON_OK" x="40" y="38" width="10" height="8"/>
      <Sprite name="BORDER" y="-1" width="22" height="7"/>
      <Label name="MORE_ABOVE" x="30" y="0" width="30" height="2" visible="false"/>
      <Label name="MORE_BELOW" x="30" y="32" width="30" height="2" visible="false"/>
      <Label name="NOTE_FULL" x="30" y="46" width="30" height="2" visible="false"/>
    </Vector></DialogPlayerSelect>)";

} // namespace shelltest
