#pragma once
// The level dialog world (tests/game/level/LevelDialogSupport.h) plus what the
// shell's dialogs reach besides: the high scores and settings released after each
// test, and the map's globals put back.
#include "framework/app/HighScoreManager.h"
#include "framework/app/SettingsManager.h"
#include "tests/game/level/LevelDialogSupport.h"
#include "tests/game/shell/ShellTestSupport.h"

namespace kv::test {

class ShellDialogTest : public LevelDialogTest {
protected:
    void TearDown() override
    {
        QZ2::releaseInstance<QZ2::HighScoreManager>();
        QZ2::releaseInstance<QZ2::SettingsManager>();
        LevelDialogTest::TearDown();
    }

    // The dialog blueprint `id` shown on the current scene.
    template <class T>
    T* showOn(QZ2::Scene* target, const std::string& id)
    {
        QZ2::Dialog* dialog = target->getDialog(id);
        EXPECT_NE(dialog, nullptr) << id;
        if (!dialog)
            return nullptr;
        target->showDialog(dialog);
        return static_cast<T*>(dialog);
    }

    shelltest::MapGlobalsGuard mapGlobals;
};

} // namespace kv::test
