/*
 * Builds the inheritance graph that TypeRecord::isKindOf walks, one constant record and one parent
 * list per line. Inside this namespace a name such as &Sprite means the record, not the C++ class,
 * and a parent must stand above its children because the macro takes its address. The records are
 * inline, so each has one address in the whole program, which the comparison by address relies on.
 * Changing a parent list changes the answer for that record and for all records below it.
 */
#pragma once
// The type records of every framework class (the templates ModifierDelegate and
// TemplateMessageData make one per instance, QZ2_TEMPLATE_OBJECT). Each record carries the class name and its direct bases among the
// classes that have records, in the order of the class's base list; the kind-of test
// follows exactly these lists. Records are constant data, usable from any thread and
// during static initialisation. Classes without a record of their own (Rand, Random,
// DataManager, ImageFrame, StyleParser, TextLine, the vertex-buffer slice, the image
// loaders, the method modifiers, DragDropMessageData) answer the record of their
// nearest base that has one.
#include "framework/core/TypeRecord.h"

namespace QZ2::types {

// BaseObject and Interface are defined with TypeRecord itself.

// Roots without parents.
QZ2_DEFINE_TYPE_RECORD(iMessageListener);
// Without parents the list holds just the terminating null, so AnchorPoint is a kind of itself
// alone and a test against BaseObject or Interface is false.
QZ2_DEFINE_TYPE_RECORD(AnchorPoint);
QZ2_DEFINE_TYPE_RECORD(GameSettings);

// Direct subclasses of BaseObject.
QZ2_DEFINE_TYPE_RECORD(ResourceManager, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(Sound, &BaseObject);
// The macro turns the identifier into the name text, so this record's name includes the "_t".
QZ2_DEFINE_TYPE_RECORD(MemoryBuffer_t, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(PolygonF, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(GameNode, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(ObjectFactory, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(Modifier, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(Image, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(ImageData, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(AbstractProperty, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(PlayerManager, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(HighScoreEntry, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(HighScoreTable, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(HighScoreManager, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(MessageData, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(Message, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(Application, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(AbstractPainter, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(AbstractPlayer, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(MessageHandler, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(BasicProperties, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(ResourceSection, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(FileArchive, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(Lua, &BaseObject);
// Listed under BaseObject in spite of the prefix it shares with the interfaces: a task counts as
// an Interface only if its record also lists one, as Tooltip does.
QZ2_DEFINE_TYPE_RECORD(iTask, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(Font, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(TaskManager, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(ResourceObject, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(iImageLoader, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(SoundStream, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(FontLayer, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(VertexDeclarationD3D, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(VertexBuffer, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(IndexBuffer, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(StyleFormat, &BaseObject);

// Interfaces.
QZ2_DEFINE_TYPE_RECORD(GraphicsSettings, &Interface);
// Interface does not lead to BaseObject, so records that list interfaces alone fail a test against
// BaseObject.
QZ2_DEFINE_TYPE_RECORD(iInputListener, &Interface);
QZ2_DEFINE_TYPE_RECORD(iGuiMethod, &Interface);
QZ2_DEFINE_TYPE_RECORD(iHitMask, &Interface);
QZ2_DEFINE_TYPE_RECORD(iClippable, &Interface);
QZ2_DEFINE_TYPE_RECORD(iRenderable, &Interface);
QZ2_DEFINE_TYPE_RECORD(iRenderTarget, &Interface);

// Game tree, sprites and GUI.
QZ2_DEFINE_TYPE_RECORD(GameTree, &GameNode);
QZ2_DEFINE_TYPE_RECORD(SoundNode, &GameNode);
// The list is tried from left to right: a test against Interface first exhausts GameNode and
// BaseObject, then succeeds through iRenderable. That three parents lead to Interface does no
// harm, as the first match ends the walk.
QZ2_DEFINE_TYPE_RECORD(Sprite, &GameNode, &iRenderable, &GraphicsSettings, &iClippable);
QZ2_DEFINE_TYPE_RECORD(Label, &Sprite);
QZ2_DEFINE_TYPE_RECORD(Panel, &Sprite);
// A kind of Sprite but not of Label, so a test for Label does not pick it up.
QZ2_DEFINE_TYPE_RECORD(LabelStyle, &Sprite);
QZ2_DEFINE_TYPE_RECORD(ToolTipLabel, &Label);
QZ2_DEFINE_TYPE_RECORD(Dialog, &Panel, &iInputListener);
// Reaches BaseObject through Dialog, Panel, Sprite and GameNode, and iInputListener through
// Dialog, so neither is listed again.
QZ2_DEFINE_TYPE_RECORD(Scene, &Dialog);
QZ2_DEFINE_TYPE_RECORD(SceneTransition, &Scene);
QZ2_DEFINE_TYPE_RECORD(SceneTransitionAlpha, &SceneTransition);
QZ2_DEFINE_TYPE_RECORD(SceneTransitionFadeBlack, &SceneTransition);
// Its own branch under Sprite: neither Label nor Button is among its ancestors.
QZ2_DEFINE_TYPE_RECORD(LabelInput, &Sprite, &iInputListener, &iGuiMethod);
QZ2_DEFINE_TYPE_RECORD(Slider, &Sprite, &iInputListener, &iGuiMethod);
QZ2_DEFINE_TYPE_RECORD(Button, &Sprite, &iInputListener, &iGuiMethod, &iHitMask);
// Takes iInputListener, iGuiMethod and iHitMask from Button's list.
QZ2_DEFINE_TYPE_RECORD(ButtonURL, &Button);
QZ2_DEFINE_TYPE_RECORD(Switch, &Button);

// Modifiers.
QZ2_DEFINE_TYPE_RECORD(ModifierContainer, &Modifier);
QZ2_DEFINE_TYPE_RECORD(ModifierDelay, &Modifier);
QZ2_DEFINE_TYPE_RECORD(ModifierFrame, &Modifier);
QZ2_DEFINE_TYPE_RECORD(ModifierSound, &Modifier);
QZ2_DEFINE_TYPE_RECORD(ModifierVisible, &Modifier);
QZ2_DEFINE_TYPE_RECORD(ModifierBlink, &Modifier);
QZ2_DEFINE_TYPE_RECORD(ModifierRotation, &Modifier);
QZ2_DEFINE_TYPE_RECORD(ModifierLuaFunction, &Modifier);
QZ2_DEFINE_TYPE_RECORD(ModifierLuaSendCommand, &Modifier);
QZ2_DEFINE_TYPE_RECORD(ModifierFraction, &Modifier);
// The one modifier here that is also an iGuiMethod; ModifierFractionFunc below is not a kind of
// ModifierFunction.
QZ2_DEFINE_TYPE_RECORD(ModifierFunction, &Modifier, &iGuiMethod);
QZ2_DEFINE_TYPE_RECORD(AnimTree, &ModifierContainer);
QZ2_DEFINE_TYPE_RECORD(ModifierAlpha, &ModifierFraction);
QZ2_DEFINE_TYPE_RECORD(ModifierScale, &ModifierFraction);
QZ2_DEFINE_TYPE_RECORD(ModifierSkew, &ModifierFraction);
QZ2_DEFINE_TYPE_RECORD(ModifierFractionFunc, &ModifierFraction);
QZ2_DEFINE_TYPE_RECORD(ModifierLocation, &ModifierFraction);
QZ2_DEFINE_TYPE_RECORD(ModifierLocationLine, &ModifierLocation);
QZ2_DEFINE_TYPE_RECORD(ModifierLocationPolygonicPath, &ModifierLocation);

// Tasks and services.
QZ2_DEFINE_TYPE_RECORD(SceneManager, &iTask);
QZ2_DEFINE_TYPE_RECORD(ImageManager, &iTask);
QZ2_DEFINE_TYPE_RECORD(TaskRender, &iTask);
QZ2_DEFINE_TYPE_RECORD(TaskTickUpdate, &iTask);
QZ2_DEFINE_TYPE_RECORD(TaskPurge, &iTask);
QZ2_DEFINE_TYPE_RECORD(Tooltip, &iTask, &iInputListener);
QZ2_DEFINE_TYPE_RECORD(SoundManager, &iTask, &iMessageListener);
// iMessageListener comes first and has no parents, so a test against BaseObject fails there and
// goes on to iTask. The order affects the search, not the result.
QZ2_DEFINE_TYPE_RECORD(InputHandler, &iMessageListener, &iTask);
QZ2_DEFINE_TYPE_RECORD(Renderer, &BaseObject, &iMessageListener);
QZ2_DEFINE_TYPE_RECORD(SettingsManager, &BaseObject, &iMessageListener);
QZ2_DEFINE_TYPE_RECORD(GameWindow, &BaseObject, &iMessageListener);
QZ2_DEFINE_TYPE_RECORD(CheatManager, &BaseObject, &iInputListener);
QZ2_DEFINE_TYPE_RECORD(Graphics, &BaseObject, &GraphicsSettings);
QZ2_DEFINE_TYPE_RECORD(RendererD3D, &Renderer);
QZ2_DEFINE_TYPE_RECORD(GameWindowWin32, &GameWindow);
// The name text takes over the spelling, lower-case m included.
QZ2_DEFINE_TYPE_RECORD(TaskmanagerTimed, &TaskManager);

// Properties.
QZ2_DEFINE_TYPE_RECORD(PropertyValue, &AbstractProperty);
QZ2_DEFINE_TYPE_RECORD(PropertyNode, &AbstractProperty);
QZ2_DEFINE_TYPE_RECORD(PropertyVector, &AbstractProperty);
QZ2_DEFINE_TYPE_RECORD(PropertyStore, &PropertyNode);

// Resources.
QZ2_DEFINE_TYPE_RECORD(ResourceImage, &ResourceObject);
QZ2_DEFINE_TYPE_RECORD(ResourceSound, &ResourceObject);
QZ2_DEFINE_TYPE_RECORD(ResourceStream, &ResourceObject);
QZ2_DEFINE_TYPE_RECORD(ResourceFont, &ResourceObject);
// A resource, unrelated to iHitMask as far as the kind-of test goes.
QZ2_DEFINE_TYPE_RECORD(Mask, &ResourceObject);
QZ2_DEFINE_TYPE_RECORD(ResourceManagerWin32, &ResourceManager);
QZ2_DEFINE_TYPE_RECORD(FontBitmap, &Font);

// Painters.
QZ2_DEFINE_TYPE_RECORD(DialogPainter, &AbstractPainter);

// Messages.
QZ2_DEFINE_TYPE_RECORD(MouseMessageData, &MessageData);
QZ2_DEFINE_TYPE_RECORD(KeyboardMessageData, &MessageData);
QZ2_DEFINE_TYPE_RECORD(ScrollMessageData, &MessageData);

// Device resources.
QZ2_DEFINE_TYPE_RECORD(ImageDataD3D, &ImageData);
QZ2_DEFINE_TYPE_RECORD(BufferD3D, &iRenderTarget);
// BufferD3D alone leads only to iRenderTarget and Interface; the second parent is what makes this
// record a kind of ImageData and BaseObject as well.
QZ2_DEFINE_TYPE_RECORD(ImageDataBufferD3D, &BufferD3D, &ImageDataD3D);
QZ2_DEFINE_TYPE_RECORD(VertexBufferD3D, &VertexBuffer);
QZ2_DEFINE_TYPE_RECORD(IndexBufferD3D, &IndexBuffer);

// Text mark-up formats.
QZ2_DEFINE_TYPE_RECORD(FormatNewLine, &StyleFormat);
// The formats are siblings: none is a kind of another.
QZ2_DEFINE_TYPE_RECORD(FormatColor, &StyleFormat);
QZ2_DEFINE_TYPE_RECORD(FormatFont, &StyleFormat);
QZ2_DEFINE_TYPE_RECORD(FormatImage, &StyleFormat);
QZ2_DEFINE_TYPE_RECORD(FormatWrapStyle, &StyleFormat);
QZ2_DEFINE_TYPE_RECORD(FormatAlignV, &StyleFormat);
QZ2_DEFINE_TYPE_RECORD(FormatAlignH, &StyleFormat);
QZ2_DEFINE_TYPE_RECORD(FormatTab, &StyleFormat);
QZ2_DEFINE_TYPE_RECORD(FormatWidth, &StyleFormat);

} // namespace QZ2::types
