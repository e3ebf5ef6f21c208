#pragma once
// The type records of every game class: its name, exactly as the game's exact
// class tests compare it, and its direct bases as the kind-of test must follow
// them. The lists are deliberately not the C++ base lists: ClickObject's record
// has no hit-mask interface, KavrinMain's stands on BaseObject alone, the dialogs'
// records do not reach the game settings. Each class answers its own record with
// QZ2_OBJECT(kv::types::Name); classes built later find theirs here already.
//
// Each of the game's instances of QZ2::ModifierDelegate<T> has its own record,
// named "ModifierDelegate" under "Modifier". Constant data, any thread, usable during
// static initialisation.
#include "framework/core/TypeRecords.h"

namespace kv::types {

using QZ2::types::BaseObject;
using QZ2::types::Dialog;
using QZ2::types::GameSettings;
using QZ2::types::HighScoreEntry;
using QZ2::types::iGuiMethod;
using QZ2::types::iInputListener;
using QZ2::types::Label;
using QZ2::types::Modifier;
using QZ2::types::Scene;
using QZ2::types::Sprite;
using QZ2::types::AbstractPlayer;

// Dig-site objects and characters.
QZ2_DEFINE_TYPE_RECORD(ClickObject, &Sprite, &iInputListener, &iGuiMethod);
QZ2_DEFINE_TYPE_RECORD(KavrinCharacter, &ClickObject);
QZ2_DEFINE_TYPE_RECORD(ModifierUseItem, &Modifier);
QZ2_DEFINE_TYPE_RECORD(KavrinBoss, &KavrinCharacter);
QZ2_DEFINE_TYPE_RECORD(ModifierBossWin, &Modifier);
QZ2_DEFINE_TYPE_RECORD(Hannah, &KavrinBoss);
QZ2_DEFINE_TYPE_RECORD(Lucy, &KavrinBoss);
QZ2_DEFINE_TYPE_RECORD(ModifierLucyTakesPhoto, &Modifier);
QZ2_DEFINE_TYPE_RECORD(KavrinHole, &ClickObject);
QZ2_DEFINE_TYPE_RECORD(KavrinReqBalloon, &ClickObject);
QZ2_DEFINE_TYPE_RECORD(KavrinMeter, &ClickObject);
QZ2_DEFINE_TYPE_RECORD(KavrinWorker, &KavrinCharacter);
QZ2_DEFINE_TYPE_RECORD(KavrinDigger, &KavrinWorker);
QZ2_DEFINE_TYPE_RECORD(KavrinPicker, &KavrinWorker);
QZ2_DEFINE_TYPE_RECORD(Gneaugood, &KavrinCharacter);
QZ2_DEFINE_TYPE_RECORD(ModifierSnicker, &Modifier);
QZ2_DEFINE_TYPE_RECORD(KavrinClock, &Sprite, &iInputListener, &iGuiMethod);
QZ2_DEFINE_TYPE_RECORD(KavrinItem, &ClickObject);
QZ2_DEFINE_TYPE_RECORD(KavrinGenerator, &ClickObject);

// Game scene base, level play and progression.
QZ2_DEFINE_TYPE_RECORD(SceneKavrin, &Scene);
QZ2_DEFINE_TYPE_RECORD(SceneGame, &SceneKavrin);
QZ2_DEFINE_TYPE_RECORD(Tutorial, &Sprite);
QZ2_DEFINE_TYPE_RECORD(ModifierShimmer, &Modifier);
QZ2_DEFINE_TYPE_RECORD(ModifierGodRays, &Modifier);
QZ2_DEFINE_TYPE_RECORD(KavrinUpgrade, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(KavrinPlayer, &AbstractPlayer);
QZ2_DEFINE_TYPE_RECORD(KavrinScoreEntry, &HighScoreEntry);

// Game shell.
QZ2_DEFINE_TYPE_RECORD(KavrinMain, &BaseObject);
QZ2_DEFINE_TYPE_RECORD(DialogKavrin, &Dialog);
QZ2_DEFINE_TYPE_RECORD(SceneSplash, &Scene);
QZ2_DEFINE_TYPE_RECORD(SceneLoad, &SceneKavrin);
QZ2_DEFINE_TYPE_RECORD(SceneSelection, &SceneKavrin);
QZ2_DEFINE_TYPE_RECORD(DialogYesNo, &DialogKavrin);
QZ2_DEFINE_TYPE_RECORD(DialogMenu, &DialogKavrin);
QZ2_DEFINE_TYPE_RECORD(DialogPause, &DialogKavrin);
QZ2_DEFINE_TYPE_RECORD(KavrinGameSettings, &GameSettings);
QZ2_DEFINE_TYPE_RECORD(DialogSettings, &DialogKavrin);
QZ2_DEFINE_TYPE_RECORD(DialogCredits, &DialogKavrin);
QZ2_DEFINE_TYPE_RECORD(DialogNameInput, &DialogKavrin);
QZ2_DEFINE_TYPE_RECORD(DialogPlayerSelect, &DialogKavrin);
QZ2_DEFINE_TYPE_RECORD(SceneMap, &SceneKavrin);
QZ2_DEFINE_TYPE_RECORD(ModifierGlobeRotate, &Modifier);
QZ2_DEFINE_TYPE_RECORD(ModifierFadeCircle, &Modifier);
QZ2_DEFINE_TYPE_RECORD(SceneStory, &SceneKavrin);
QZ2_DEFINE_TYPE_RECORD(StoryPage, &Sprite);
QZ2_DEFINE_TYPE_RECORD(StoryText, &Label);
QZ2_DEFINE_TYPE_RECORD(ModifierTypeText, &Modifier);
QZ2_DEFINE_TYPE_RECORD(SceneAncientMap, &SceneKavrin);
QZ2_DEFINE_TYPE_RECORD(SceneTrophy, &SceneKavrin);
QZ2_DEFINE_TYPE_RECORD(KavrinTrophy, &ClickObject);
QZ2_DEFINE_TYPE_RECORD(ModifierFadeTrophy, &Modifier);
QZ2_DEFINE_TYPE_RECORD(DialogStageStart, &DialogKavrin);
QZ2_DEFINE_TYPE_RECORD(DialogStageEnd, &DialogKavrin);
QZ2_DEFINE_TYPE_RECORD(DialogMiniGame, &DialogKavrin);
QZ2_DEFINE_TYPE_RECORD(DialogUpgrade, &DialogKavrin);
QZ2_DEFINE_TYPE_RECORD(DialogHelp, &DialogKavrin);
QZ2_DEFINE_TYPE_RECORD(DialogHighScore, &DialogKavrin);

} // namespace kv::types
