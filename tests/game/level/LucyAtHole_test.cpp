// Lucy at work on a working camp: surveying a hole, taking notes at an uncovered
// artifact, asking for tools and using them (also those handed over while the
// hole is busy), photographing the artifact and sending it into a crate.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CampFixture.h"
#include "HoleTestSupport.h"
#include "framework/core/BasicProperties.h"
#include "framework/gui/Label.h"
#include "framework/render/FontBitmap.h"
#include "framework/resources/ResourceFont.h"
#include "framework/scene/ModifierFrame.h"
#include "framework/scene/ModifierLocation.h"
#include "framework/scene/ModifierScale.h"
#include "framework/scene/Sprite.h"
#include "game/level/KavrinClock.h"
#include "game/objects/Hannah.h"
#include "game/objects/KVClickHandler.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinItem.h"
#include "game/objects/KavrinReqBalloon.h"
#include "game/objects/Lucy.h"
#include "game/objects/ModifierLucyTakesPhoto.h"
#include "game/objects/SiteSupport.h"
#include "tests/support/MemoryFont.h"

namespace {

using kv::test::CampOptions;
using QZ2::SmartPtr;

// A level that records the scores and found artifacts it is given.
class RecordingLevel : public SceneGame {
public:
    using SceneGame::SceneGame;
    int addScore(int kind, bool penalty, ClickObject* object, int crate) override
    {
        scores.push_back({kind, penalty, crate});
        return SceneGame::addScore(kind, penalty, object, crate);
    }
    void addFoundArtifact(int number) override
    {
        found.push_back(number);
        SceneGame::addFoundArtifact(number);
    }
    struct Score {
        int kind;
        bool penalty;
        int crate;
    };
    std::vector<Score> scores;
    std::vector<int> found;
};

class LucyAtHole : public kv::test::CampTest {
protected:
    void SetUp() override
    {
        CampTest::SetUp();
        QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
        for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{
                 {"NUM_ARTIFACTS_EGYPT", 30},
                 {"HOLE_ARTIFACT_X", 30},
                 {"HOLE_ARTIFACT_Y", 20},
                 {"TIME_SIFTING_ONEP", 800},
                 {"TIME_BRUSHING_ONEP", 1200},
                 {"TIME_BRUSHING_PERFRAME", 100},
                 {"BOTTLE_NUM_LOOPS", 2},
                 {"TIME_BOTTLE_FRAMESPEED", 50},
                 {"TIME_HOLE_SPARKLE_DELAY_MIN", 100},
                 {"TIME_HOLE_SPARKLE_DELAY_MAX", 300},
                 {"TIME_SURVEY_FRAME", 100},
                 {"TIME_NOTES", 2400},
                 {"TIME_NOTES_FRAME", 100},
                 {"LUCY_ACTIVITY_FRAMESPEED", 80},
                 {"TIME_PHOTO_PAUSE_BEFORE_PIC", 100},
                 {"TIME_PHOTO_PAUSE_DURING_PIC", 200},
                 {"TIME_PHOTO_PAUSE_AFTER_PIC", 100},
                 {"TIME_PHOTO_LOWER_CAMERA_FRAMERATE", 50},
                 {"TIME_PHOTO_ZOOM_UP", 400},
                 {"TIME_ARTIFACT_LID_FRAMERATE", 40},
                 {"TIME_ARTIFACT_TO_CRATE_BRIEF_DELAY", 300},
                 {"TIME_ITEM_ZOOM_TO_BIN", 500},
                 {"TIME_UNTIL_DIGGER_IMPATIENT", 5000},
             })
            c.setInt(key, value);
        c.setFloat("HOLE_ARTIFACT_SCALE", 0.5f);
        c.setString("TEXT_ARTIFACT_EGYPT_02", "A scarab");
    }

    void TearDown() override
    {
        hole = nullptr;
        level = nullptr;
        CampTest::TearDown();
    }

    void build(CampOptions options = {})
    {
        options.variables.emplace_back("lucy_time_to_survey_hole", "2000");
        level = makeCamp<RecordingLevel>(options);
        level->state = LevelSite::StatePlaying;
        hole = level->getHole(1, false);
        ASSERT_NE(hole, nullptr);
        lucy = level->lucy;
        ASSERT_NE(lucy, nullptr);
    }

    // The find's name on the screen, as the frame draws it, once Lucy uncovers the
    // find with the camp arranged by `arrange`.
    QZ2::RectF showName(const std::function<void()>& arrange)
    {
        build();
        uncover('B');
        waitingFor(0, 0);
        arrange();
        lucy->activity = Lucy::ActivityUsingTool;
        lucy->onArrival();
        EXPECT_GE(runUntil([&] { return lucy->artifactText != nullptr; }), 0);
        return wordsOf(*lucy->artifactText);
    }

    // A label's words on the screen, as the next frame draws them.
    static QZ2::RectF wordsOf(QZ2::Label& text)
    {
        text.updateLayout();
        const float width = text.measureText(QZ2::UTF8String(text.getText()), -1);
        const auto a = text.localToGlobal(0, 0);
        const auto b = text.localToGlobal(text.getWidth(), text.getHeight());
        return QZ2::RectF{(a.x + b.x - width) / 2, std::min(a.y, b.y), width, std::abs(b.y - a.y)};
    }

    // The finds' names in a face of 10 px a character.
    void useMonospaceNames()
    {
        const SmartPtr<QZ2::PropertyNode> declaration(new QZ2::PropertyNode("FONT_Artifacts", "Font"));
        auto* font = new QZ2::ResourceFont(declaration.get());
        font->font = kv::test::monospaceFont(10, 20, false);
        font->setLoaded();
        kavrinSection->addResource("FONT_Artifacts", font);
    }

    // The first digger shown standing 40 x 90 with his top left at (x, y) on the screen.
    KavrinWorker* diggerAt(float x, float y)
    {
        EXPECT_FALSE(level->workers.empty());
        KavrinWorker* digger = level->workers[0];
        digger->setVisible(true);
        digger->state = KavrinCharacter::StateIdle;
        digger->setAnchor(static_cast<int32_t>(QZ2::AnchorPoint::TopLeft));
        digger->setScaleX(1.0f);
        digger->setScaleY(1.0f);
        digger->setSize(40, 90);
        const auto origin = digger->parent->globalToLocal(x, y);
        digger->setPosition(origin.x, origin.y);
        return digger;
    }

    // The hole at its artifact of that letter, uncovered, with picture 2.
    void uncover(char letter)
    {
        kv::test::setHoleSequence(*hole, std::string("D") + letter, 1);
        hole->revealArtifact();
        hole->artifactPicture = 2;
    }

    // Frames of 16 ms until the condition holds; the time it took, or -1.
    int runUntil(const std::function<bool()>& done, int limitMs = 20000)
    {
        for (int t = 0; t <= limitMs; t += 16) {
            if (done())
                return t;
            frames(*level, 16);
        }
        return -1;
    }

    KavrinItem* tool(const char* name)
    {
        return dynamic_cast<KavrinItem*>(level->findComponent("TABLE_HANNAH")->findChild(name, false));
    }

    // Lucy sent to the hole, there and at work.
    void sendLucy()
    {
        level->sendCharacterTo(lucy, hole);
        ASSERT_GE(runUntil([&] { return lucy->activity != Lucy::ActivityNone; }), 0);
    }

    // Lucy at her hole, waiting for exactly these tools.
    void waitingFor(int first, int second)
    {
        lucy->setCurrentHole(hole, true);
        lucy->activity = Lucy::ActivityWaitingForTools;
        lucy->wantedRequests[0] = first;
        lucy->wantedRequests[1] = second;
        lucy->wantedCount = (first != 0 ? 1 : 0) + (second != 0 ? 1 : 0);
        lucy->onArrival();
    }

    std::vector<int> scoreKinds() const
    {
        std::vector<int> kinds;
        for (const RecordingLevel::Score& s : level->scores)
            kinds.push_back(s.kind);
        return kinds;
    }

    template <class M>
    std::vector<int> durationsOn(QZ2::Sprite* sprite)
    {
        std::vector<int> out;
        for (QZ2::Modifier* modifier : sprite->clientModifiers) {
            if (auto* m = dynamic_cast<M*>(modifier); m && !modifier->removed)
                out.push_back(m->duration);
        }
        return out;
    }

    SmartPtr<RecordingLevel> level;
    KavrinHole* hole = nullptr;
    Lucy* lucy = nullptr;
};

TEST_F(LucyAtHole, SurveyTakesItsTimeThenFreesTheHole)
{
    build();
    hole->setHoleState(KavrinHole::Survey);
    sendLucy();
    EXPECT_EQ(lucy->activity, Lucy::ActivitySurveying);
    EXPECT_EQ(lucy->currentHole.get(), hole);
    EXPECT_EQ(lucy->state, KavrinCharacter::StateWalking) << "the click handler queues holes for her meanwhile";
    EXPECT_TRUE(level->pathFinder.block(hole->standBlocks[0]).enabled) << "others walk around her";
    EXPECT_EQ(lucy->getImage(), resources->getImage("LUCY_SURVEY", "kavrin"));

    // Four frames of 100 ms, five times over: the level's 2000 ms.
    const int took = runUntil([&] { return hole->holeState == KavrinHole::Active; });
    EXPECT_NEAR(took, 2000, 32);
    EXPECT_EQ(lucy->activity, Lucy::ActivityNone);
    EXPECT_EQ(lucy->currentHole, nullptr);
    EXPECT_FALSE(level->pathFinder.block(hole->standBlocks[0]).enabled);
    EXPECT_TRUE(hole->balloon->visible) << "the surveyed hole asks for its first worker";
    EXPECT_EQ(scoreKinds(), std::vector<int>{SceneGame::LUCY_SURVEYS_HOLE});
    // Done, she walks home and reads her map there.
    EXPECT_GE(runUntil([&] { return lucy->isAtHome() && lucy->state == KavrinCharacter::StateIdle; }), 0);
    EXPECT_NE(lucy->idleModifier, nullptr);
}

TEST_F(LucyAtHole, FromNotesToTheCrate)
{
    build();
    uncover('S');
    level->chanceLucyWantsTwoItems = 1.0f;
    sendLucy();
    EXPECT_EQ(lucy->activity, Lucy::ActivityTakingNotes);
    EXPECT_EQ(lucy->getImage(), resources->getImage("LUCY_NOTES", "kavrin"));
    EXPECT_EQ(scoreKinds(), std::vector<int>{SceneGame::LUCY_DOCUMENT_ARTIFACT}) << "scored as the notes begin";
    EXPECT_FALSE(hole->balloon->visible);

    // 2400 ms of notes are six ping-pong passes of the four frames.
    const int notes = runUntil([&] { return lucy->activity == Lucy::ActivityWaitingForTools; });
    EXPECT_NEAR(notes, (6 * 3 + 1) * 100, 32);
    EXPECT_EQ(lucy->wantedCount, 2);
    EXPECT_TRUE(hole->balloon->visible) << "her balloon shows the tools she wants";
    EXPECT_TRUE(lucy->isHoverable());

    // Each tool she wants, handed over in turn.
    for (int i = 0; i < 2; ++i) {
        const int wanted = lucy->wantedRequests[0] != 0 ? lucy->wantedRequests[0] : lucy->wantedRequests[1];
        KavrinItem* item = tool(wanted == RequestSifter ? "ITEM_SIFTER" : wanted == RequestBrush ? "ITEM_BRUSH" : "ITEM_BOTTLE");
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(hole->interactWith(item));
        EXPECT_EQ(hole->holeState, KavrinHole::Worked);
        EXPECT_EQ(lucy->getImage(), resources->getImage("LUCY_ACTIVITY", "kavrin"));
        EXPECT_GE(runUntil([&] { return hole->holeState == KavrinHole::Active; }), 0);
    }
    EXPECT_EQ(lucy->wantedCount, 0);
    EXPECT_EQ(lucy->activity, Lucy::ActivityCollecting);
    ASSERT_NE(lucy->collectedArtifact, nullptr);
    // Held here only to look at it once everyone else has let it go.
    const SmartPtr<QZ2::Sprite> artifact = lucy->collectedArtifact;
    QZ2::GameNode* const sceneParent = artifact->parent;
    ASSERT_NE(sceneParent, nullptr);

    // The photograph, the zoom, the text, the flight and the lid.
    const int collection = runUntil([&] { return lucy->activity == Lucy::ActivityNone; });
    EXPECT_NEAR(collection, 400 + 300 + 500 + 3 * 40, 48);
    EXPECT_FALSE(artifact->visible);
    EXPECT_EQ(artifact->parent, nullptr) << "out of the scene once in the crate";
    EXPECT_FALSE(QZ2::GameNode::findInSubtree(static_cast<QZ2::GameNode*>(artifact.get()), level.get(),
                                              [](QZ2::GameNode* node, void* wanted) { return node == wanted; }));
    EXPECT_EQ(hole->artifactSprite, nullptr);
    EXPECT_EQ(lucy->collectedArtifact, nullptr);
    EXPECT_EQ(artifact->refCount(), 1) << "nobody else holds it";
    int cx = 0;
    int cy = 0;
    level->getCratePoint(level->scores.back().crate, cx, cy);
    EXPECT_EQ(artifact->getX(), static_cast<float>(cx));
    EXPECT_EQ(artifact->getY(), static_cast<float>(cy));
    const std::vector<int> expected = {SceneGame::LUCY_DOCUMENT_ARTIFACT, SceneGame::HANNAH_GIVES_TOOL,
                                       SceneGame::HANNAH_GIVES_TOOL, SceneGame::ARTIFACT_IN_CRATE_SILVER};
    EXPECT_EQ(scoreKinds(), expected);
    EXPECT_GE(level->scores.back().crate, 0);
    EXPECT_LE(level->scores.back().crate, 1);
    EXPECT_EQ(level->found, std::vector<int>{2});
    EXPECT_EQ(hole->holeState, KavrinHole::Finished);
    EXPECT_EQ(lucy->crateIndex, -1);
    EXPECT_EQ(lucy->currentHole, nullptr);
    EXPECT_EQ(lucy->artifactText, nullptr);
    EXPECT_FALSE(level->pathFinder.block(hole->standBlocks[0]).enabled);
}

TEST_F(LucyAtHole, CrateScoreFollowsTheLetter)
{
    build();
    struct Case {
        char letter;
        int kind;
    };
    for (const Case& c : {Case{'B', 11}, Case{'S', 12}, Case{'G', 13}}) {
        SCOPED_TRACE(c.letter);
        level->scores.clear();
        uncover(c.letter);
        waitingFor(0, 0);
        lucy->activity = Lucy::ActivityUsingTool;
        const uint32_t seed = 977u * static_cast<uint32_t>(c.letter);
        random = new QZ2::Random(seed);
        QZ2::Random::instance = random.get();
        lucy->onArrival();
        EXPECT_EQ(lucy->activity, Lucy::ActivityCollecting);
        // The crate is the one draw of the collection, made as it starts.
        QZ2::Random replay(seed);
        EXPECT_EQ(lucy->crateIndex, replay.nextInt(0, 2));
        EXPECT_EQ(random->nextInt(0, 1000000), replay.nextInt(0, 1000000));
        const int crate = lucy->crateIndex;
        ASSERT_GE(runUntil([&] { return lucy->activity == Lucy::ActivityNone; }), 0);
        ASSERT_EQ(level->scores.size(), 1u);
        EXPECT_EQ(level->scores[0].kind, c.kind);
        EXPECT_FALSE(level->scores[0].penalty);
        EXPECT_EQ(level->scores[0].crate, crate);
    }
}

TEST_F(LucyAtHole, TheArtifactTextShowsBetweenZoomAndFlight)
{
    build();
    uncover('B');
    waitingFor(0, 0);
    lucy->activity = Lucy::ActivityUsingTool;
    lucy->onArrival();
    QZ2::Sprite* artifact = lucy->collectedArtifact.get();
    ASSERT_NE(artifact, nullptr);
    EXPECT_EQ(durationsOn<QZ2::ModifierScale>(artifact), (std::vector<int>{400, 500}));
    EXPECT_EQ(durationsOn<QZ2::ModifierLocation>(artifact), std::vector<int>{500});
    EXPECT_EQ(artifact->parent, level->artifactMarker->parent) << "lifted out of the hole";

    ASSERT_GE(runUntil([&] { return lucy->artifactText != nullptr; }), 0);
    const QZ2::Label* text = lucy->artifactText.get();
    EXPECT_EQ(text->getText(), "A scarab");
    EXPECT_EQ(text->parent, artifact);
    EXPECT_FLOAT_EQ(text->getY(), -(artifact->getHeight() * 0.5f + 20.0f)) << "over the find, clear of the meter under it";
    EXPECT_FLOAT_EQ(artifact->scaleX, 1.0f) << "grown before the text shows";
    const QZ2::Sprite* lid = level->crateLids[lucy->crateIndex].get();
    ASSERT_NE(lid, nullptr);
    EXPECT_GE(runUntil([&] { return lucy->artifactText == nullptr; }), 280);
    EXPECT_EQ(lid->getFrameIndex(), lid->getFrameCount() - 1) << "the lid stands open";
    EXPECT_GE(runUntil([&] { return lucy->activity == Lucy::ActivityNone; }), 0);
    EXPECT_EQ(lid->getFrameIndex(), 0) << "and closes again";
}

// Lucy stands beside the find with her face level with its name: a long name steps
// aside from her face (and any other standing figure's) and stays over the find.
TEST_F(LucyAtHole, TheFindsNameKeepsOffLucysFace)
{
    QZ2::BasicProperties::instance->setString("TEXT_ARTIFACT_EGYPT_02", "A scarab from the temple");
    build();
    // 10 px a character: the name is 240 px wide, far wider than the hole.
    useMonospaceNames();
    uncover('B');
    waitingFor(0, 0);
    // Her face where the name comes up, 20 px over the find, right of its middle.
    const QZ2::RectF at = site::headBox(*lucy);
    lucy->setPosition(lucy->getX() + 140 - at.x, lucy->getY() + 140 - at.y);
    lucy->activity = Lucy::ActivityUsingTool;
    lucy->onArrival();
    QZ2::Sprite* artifact = lucy->collectedArtifact.get();
    ASSERT_NE(artifact, nullptr);
    ASSERT_GE(runUntil([&] { return lucy->artifactText != nullptr; }), 0);
    QZ2::Label& text = *lucy->artifactText;
    ASSERT_NE(lucy->state, KavrinCharacter::StateWalking);
    const float width = text.measureText(QZ2::UTF8String(text.getText()), -1);
    ASSERT_GT(width, 0.0f);
    const auto a = text.localToGlobal(0, 0);
    const auto b = text.localToGlobal(text.getWidth(), text.getHeight());
    const float middle = (a.x + b.x) / 2;
    const QZ2::RectF words{middle - width / 2, std::min(a.y, b.y), width, std::abs(b.y - a.y)};
    const QZ2::RectF headBox = site::headBox(*lucy);
    const QZ2::RectF face{headBox.x - 8, headBox.y, headBox.width + 16, headBox.height}; // with a little air
    EXPECT_FALSE(words.intersects(face)) << words.x << "," << words.y << " " << words.width << "x" << words.height
                                         << " over " << face.x << "," << face.y;
    const auto find = artifact->localToGlobal(artifact->getWidth() / 2, 0);
    EXPECT_LT(std::abs(middle - find.x), width / 2) << "still over the find";
}

// Lucy beside the find holds it up: her face is clear of the name, her arm and
// shoulder reach into its left end. The name keeps off her, arm too, and off the
// find it names.
TEST_F(LucyAtHole, TheFindsNameKeepsOffLucysArmAndTheFind)
{
    QZ2::BasicProperties::instance->setString("TEXT_ARTIFACT_EGYPT_02", "A scarab from the temple");
    build();
    useMonospaceNames();
    uncover('B');
    waitingFor(0, 0);
    lucy->setPosition(lucy->getX() + 400, lucy->getY()); // well off the name at first
    lucy->activity = Lucy::ActivityUsingTool;
    lucy->onArrival();
    ASSERT_GE(runUntil([&] { return lucy->artifactText != nullptr; }), 0);
    const SmartPtr<QZ2::Label> text = lucy->artifactText;
    const auto wordsNow = [&text] { return wordsOf(*text); };
    const QZ2::RectF words = wordsNow();
    // Her face right over the words' left end, clear of them: her shoulders and arms
    // under it reach into the words.
    const QZ2::RectF face = site::headBox(*lucy);
    lucy->setPosition(lucy->getX() + words.x + 10 - face.x, lucy->getY() + words.y - 1 - (face.y + face.height));
    const QZ2::RectF figure = site::screenBox(*lucy);
    const QZ2::RectF upper{figure.x, figure.y, figure.width, figure.height * 0.6f};
    ASSERT_TRUE(words.intersects(upper)) << "her arm reaches under the words";
    frames(*level, 16);
    const QZ2::RectF after = wordsNow();
    EXPECT_FALSE(after.intersects(upper)) << after.x << "," << after.y << " over her at " << upper.x << "," << upper.y
                                          << " " << upper.width << "x" << upper.height;
    const QZ2::RectF find = site::screenBox(*lucy->collectedArtifact);
    EXPECT_FALSE(after.intersects(find)) << "over the find";
}

// A digger who walks up under the find's name while it shows: the name steps off
// his face, staying over the find, and stays put while nobody else comes.
TEST_F(LucyAtHole, TheFindsNameStepsOffAFaceThatArrivesUnderIt)
{
    QZ2::BasicProperties::instance->setString("TEXT_ARTIFACT_EGYPT_02", "A scarab from the temple");
    useMonospaceNames();
    build();
    uncover('B');
    waitingFor(0, 0);
    lucy->setPosition(lucy->getX() + 400, lucy->getY()); // well off the name
    lucy->activity = Lucy::ActivityUsingTool;
    lucy->onArrival();
    ASSERT_GE(runUntil([&] { return lucy->artifactText != nullptr; }), 0);
    const SmartPtr<QZ2::Label> text = lucy->artifactText;
    const auto wordsNow = [&text] { return wordsOf(*text); };
    const QZ2::RectF before = wordsNow();
    ASSERT_GT(before.width, 200.0f);
    // He walks in: his face under the words, towards their left end.
    ASSERT_FALSE(level->workers.empty());
    KavrinWorker* digger = diggerAt(before.x + before.width * 0.15f - 20, before.y - 4);
    digger->state = KavrinCharacter::StateWalking;
    const QZ2::RectF face = site::headBox(*digger);
    ASSERT_TRUE(before.intersects(face)) << "he stands under the words";
    ASSERT_NE(lucy->artifactText, nullptr) << "still shown";
    frames(*level, 16);
    const QZ2::RectF after = wordsNow();
    EXPECT_FALSE(after.intersects(face)) << after.x << "," << after.y << " over " << face.x << "," << face.y;
    EXPECT_LE(std::abs(after.x - before.x), before.width / 2) << "still over the find";
    frames(*level, 16);
    EXPECT_FLOAT_EQ(wordsNow().x, after.x) << "stays put";
}

// The find's name steps aside by its words, one line high, not by the label's whole
// area: with Lucy's face at its left end and a digger's face just under the line at
// its right, the line moves right over his hat, clear of both faces.
TEST_F(LucyAtHole, TheFindsNameStepsAsideByItsWordsNotItsArea)
{
    QZ2::BasicProperties::instance->setString("TEXT_ARTIFACT_EGYPT_02", "A scarab from the temple");
    useMonospaceNames();
    // Where the name stands with nobody near: Lucy well off. (The first name shown
    // stands a little higher, while the test's font is new; from then on the same.)
    const auto nobodyNear = [&] { lucy->setPosition(lucy->getX() + 400, lucy->getY()); };
    showName(nobodyNear);
    const QZ2::RectF alone = showName(nobodyNear);
    ASSERT_GT(alone.width, 200.0f);
    ASSERT_LT(alone.height, 30.0f) << "one line";
    QZ2::RectF lucysFace, diggersFace;
    const QZ2::RectF words = showName([&] {
        const QZ2::RectF at = site::headBox(*lucy);
        lucy->setPosition(lucy->getX() + alone.x + 30 - (at.x + at.width), lucy->getY() + alone.y - 10 - at.y);
        lucysFace = site::headBox(*lucy);
        ASSERT_FALSE(level->workers.empty());
        diggersFace = site::headBox(*diggerAt(alone.x + 90, alone.y + alone.height + 4));
    });
    ASSERT_TRUE(alone.intersects(lucysFace));
    for (const QZ2::RectF& face : {lucysFace, diggersFace})
        EXPECT_FALSE(words.intersects(face)) << words.x << "," << words.y << " " << words.width << "x" << words.height
                                             << " over " << face.x << "," << face.y;
    EXPECT_LT(std::abs(words.x - alone.x), alone.width / 2) << "still over the find";
}

// Hemmed in at both ends of its line (Lucy's face at its left, a digger's at its
// right, as at a hole by the screen's edge), no sideways step clears the find's name:
// it takes a clear place over or under the find, off every face and dig meter.
TEST_F(LucyAtHole, TheFindsNameLeavesItsLineWhenNoSidewaysPlaceIsClear)
{
    QZ2::BasicProperties::instance->setString("TEXT_ARTIFACT_EGYPT_02", "A scarab from the temple");
    useMonospaceNames();
    const auto nobodyNear = [&] { lucy->setPosition(lucy->getX() + 400, lucy->getY()); };
    showName(nobodyNear);
    const QZ2::RectF alone = showName(nobodyNear);
    ASSERT_GT(alone.width, 200.0f);
    QZ2::RectF lucysFace, diggersFace;
    const QZ2::RectF words = showName([&] {
        const QZ2::RectF at = site::headBox(*lucy);
        lucy->setPosition(lucy->getX() + alone.x + 20 - (at.x + at.width), lucy->getY() + alone.y - 10 - at.y);
        lucysFace = site::headBox(*lucy);
        ASSERT_FALSE(level->workers.empty());
        diggersFace = site::headBox(*diggerAt(alone.x + alone.width - 30, alone.y - 10));
    });
    ASSERT_TRUE(alone.intersects(lucysFace));
    ASSERT_TRUE(alone.intersects(diggersFace));
    const QZ2::RectF aired{words.x - 8, words.y, words.width + 16, words.height};
    for (const QZ2::RectF& face : {lucysFace, diggersFace})
        EXPECT_FALSE(aired.intersects(face)) << words.x << "," << words.y << " " << words.width << "x"
                                             << words.height << " over " << face.x << "," << face.y;
    ASSERT_NE(hole->meter, nullptr);
    EXPECT_FALSE(words.intersects(site::screenBox(*hole->meter))) << "off the dig meter";
    EXPECT_GE(words.x, 0.0f);
    EXPECT_LE(words.x + words.width, 800.0f);
    EXPECT_GE(words.y, 0.0f);
    EXPECT_LT(std::abs(words.x - alone.x), alone.width / 2) << "still by the find";
    EXPECT_LT(std::abs(words.y - alone.y), 3 * alone.height + lucysFace.height) << "still by the find";
}

TEST_F(LucyAtHole, CameraUpgradesHalveNotesAndZoomsButNotTheFlight)
{
    build();
    achieveUpgrade("CAMERA", 3, 50);
    EXPECT_EQ(lucy->notesTime(), 1200);
    uncover('G');
    sendLucy();
    QZ2::ModifierFrame* notes = nullptr;
    for (QZ2::Modifier* modifier : lucy->clientModifiers)
        notes = notes ? notes : dynamic_cast<QZ2::ModifierFrame*>(modifier);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->loopCount, 3) << "1200 ms of four-frame passes at 100 ms";

    waitingFor(0, 0);
    lucy->activity = Lucy::ActivityUsingTool;
    lucy->onArrival();
    QZ2::Sprite* artifact = lucy->collectedArtifact.get();
    ASSERT_NE(artifact, nullptr);
    EXPECT_EQ(durationsOn<QZ2::ModifierScale>(artifact), (std::vector<int>{200, 250}));
    EXPECT_EQ(durationsOn<QZ2::ModifierLocation>(artifact), std::vector<int>{500});
}

TEST_F(LucyAtHole, AToolHandedOverWhileTheHoleIsBusyWaits)
{
    build();
    uncover('B');
    waitingFor(RequestSifter, RequestBrush);
    ASSERT_TRUE(hole->interactWith(tool("ITEM_SIFTER")));
    EXPECT_EQ(hole->holeState, KavrinHole::Worked);
    ASSERT_TRUE(hole->interactWith(tool("ITEM_BRUSH")));
    ASSERT_EQ(lucy->queuedToolRequests.size(), 1);
    EXPECT_EQ(lucy->queuedToolRequests[0], RequestBrush);
    EXPECT_EQ(lucy->wantedCount, 1) << "a kept tool is still wanted until used";

    // The sift ends: the kept brush goes to work at once, then she collects.
    ASSERT_GE(runUntil([&] { return lucy->activity == Lucy::ActivityUsingTool; }), 0);
    EXPECT_TRUE(lucy->queuedToolRequests.empty());
    EXPECT_EQ(hole->holeState, KavrinHole::Worked);
    EXPECT_EQ(lucy->wantedCount, 0);
    ASSERT_NE(hole->toolSprite, nullptr);
    EXPECT_GE(runUntil([&] { return lucy->activity == Lucy::ActivityCollecting; }), 0);
    // Two tools handed over, two scores: the kept one is not scored again.
    EXPECT_EQ(scoreKinds(), (std::vector<int>{SceneGame::HANNAH_GIVES_TOOL, SceneGame::HANNAH_GIVES_TOOL}));
}

TEST_F(LucyAtHole, ToolsBroughtWhileAKeptToolWorksStayWithTheCarrier)
{
    build();
    uncover('B');
    waitingFor(RequestSifter, RequestBrush);
    ASSERT_TRUE(hole->interactWith(tool("ITEM_SIFTER")));
    ASSERT_TRUE(hole->interactWith(tool("ITEM_BRUSH")));
    ASSERT_GE(runUntil([&] { return lucy->activity == Lucy::ActivityUsingTool; }), 0);
    ASSERT_EQ(hole->holeState, KavrinHole::Worked);
    ASSERT_EQ(lucy->wantedCount, 0);

    // Both tools again, in the carrier's hands: she wants neither any more.
    Hannah* hannah = level->hannah;
    ASSERT_NE(hannah, nullptr);
    hannah->addCarriedItem(tool("ITEM_BRUSH"));
    hannah->addCarriedItem(tool("ITEM_SIFTER"));
    EXPECT_FALSE(hannah->deliver(hole));
    EXPECT_EQ(hannah->getCarriedItemCount(), 2) << "nothing taken";
    EXPECT_TRUE(lucy->queuedToolRequests.empty());
    EXPECT_GE(runUntil([&] { return lucy->activity == Lucy::ActivityCollecting; }), 0);
    EXPECT_EQ(scoreKinds(), (std::vector<int>{SceneGame::HANNAH_GIVES_TOOL, SceneGame::HANNAH_GIVES_TOOL}));
}

TEST_F(LucyAtHole, OneOfTwoToolsLeavesHerWaiting)
{
    build();
    uncover('B');
    waitingFor(RequestBrush, RequestSifter);
    ASSERT_TRUE(hole->interactWith(tool("ITEM_SIFTER")));
    EXPECT_FALSE(hole->balloon->visible);
    ASSERT_GE(runUntil([&] { return hole->holeState == KavrinHole::Active; }), 0);
    EXPECT_EQ(lucy->activity, Lucy::ActivityWaitingForTools);
    EXPECT_EQ(lucy->wantedRequests[0], RequestBrush);
    EXPECT_EQ(lucy->wantedRequests[1], 0);
    EXPECT_TRUE(hole->balloon->visible) << "she asks again for what is left";
    EXPECT_NE(lucy->idleModifier, nullptr);
}

TEST_F(LucyAtHole, ImpatienceShowsAndCostsTheToolScore)
{
    build();
    uncover('B');
    level->clock->elapsedTime = 1000;
    waitingFor(RequestSifter, 0);
    EXPECT_EQ(lucy->waitStart, 1000);
    EXPECT_TRUE(lucy->usesBlinkAnimation());
    level->clock->elapsedTime = 6000;
    EXPECT_FALSE(lucy->isImpatient()) << "5000 ms is not yet longer than the patience";
    level->clock->elapsedTime = 6001;
    EXPECT_TRUE(lucy->isImpatient());
    EXPECT_FALSE(lucy->usesBlinkAnimation());
    lucy->setIdleLook(false);
    EXPECT_EQ(lucy->getImage(), resources->getImage("LUCY_IMPATIENT", "kavrin"));

    // The level's own patience replaces the constant.
    level->timeUntilDiggerImpatient = 6000;
    EXPECT_FALSE(lucy->isImpatient());
    level->timeUntilDiggerImpatient = 0;

    ASSERT_TRUE(hole->interactWith(tool("ITEM_SIFTER")));
    ASSERT_EQ(level->scores.size(), 1u);
    EXPECT_EQ(level->scores[0].kind, SceneGame::HANNAH_GIVES_TOOL);
    EXPECT_TRUE(level->scores[0].penalty);
}

TEST_F(LucyAtHole, ARefusingHoleIsLetGo)
{
    build();
    kv::test::setHoleSequence(*hole, "DB", 0);
    auto* digger = kv::test::hireWorker<kv::test::WillingDigger>(*level);
    hole->addWorker(digger);
    EXPECT_FALSE(lucy->interactWith(hole)) << "a hole with workers does not want her";
    EXPECT_EQ(lucy->currentHole, nullptr);
    EXPECT_EQ(lucy->activity, Lucy::ActivityNone);
    hole->removeWorker(digger);
}

TEST_F(LucyAtHole, CratesWithoutLidsStillTakeTheArtifact)
{
    CampOptions options;
    options.crates = 0;
    build(options);
    uncover('B');
    waitingFor(0, 0);
    lucy->activity = Lucy::ActivityUsingTool;
    lucy->onArrival();
    EXPECT_GE(runUntil([&] { return lucy->activity == Lucy::ActivityNone; }), 0);
    EXPECT_EQ(level->found.size(), 1u);
    EXPECT_EQ(hole->holeState, KavrinHole::Finished);
}

TEST_F(LucyAtHole, MapReadingAtHome)
{
    QZ2::BasicProperties& c = *QZ2::BasicProperties::instance;
    c.setInt("LUCY_IDLE_MAP_READ_NUM_LOOPS", 1);
    c.setInt("TIME_IDLE_MAP_READ_FRAMERATE", 400);
    c.setInt("TIME_IDLE_ANIMATION_MIN", 1000);
    c.setInt("TIME_IDLE_ANIMATION_MAX", 1001);
    build();
    lucy->placeAtHome();
    lucy->startIdleAnimation();
    // A second of waiting, then the map: frame 0, then frame 1, each 200 to 399 ms.
    EXPECT_GE(runUntil([&] { return lucy->getImage() == resources->getImage("LUCY_IDLE", "kavrin"); }), 992);
    EXPECT_EQ(lucy->getFrameIndex(), 0);
    const int first = runUntil([&] { return lucy->getFrameIndex() == 1; });
    EXPECT_GE(first, 192);
    EXPECT_LE(first, 400);
    const int second = runUntil([&] { return lucy->getImage() == resources->getImage("LUCY_DEFAULT", "kavrin"); });
    EXPECT_GE(second, 192);
    EXPECT_LE(second, 400);
    EXPECT_NE(lucy->idleModifier, nullptr) << "and again";
}

TEST_F(LucyAtHole, ClickedThroughTheCamp)
{
    build();
    KavrinHole* survey = level->getHole(2, false);
    ASSERT_NE(survey, nullptr);
    survey->setHoleState(KavrinHole::Survey);
    uncover('B');
    level->chanceLucyWantsTwoItems = 0.0f;
    // A level that does not make its own handler gets one for the test.
    SmartPtr<KVClickHandler> own;
    if (!level->clickHandler) {
        own = new KVClickHandler();
        level->clickHandler = own.get();
    }
    KVClickHandler* handler = level->clickHandler;

    // A click on the hole to survey sends Lucy; one on the artifact hole queues it.
    ASSERT_TRUE(handler->handleClick(survey));
    ASSERT_GE(runUntil([&] { return lucy->activity == Lucy::ActivitySurveying; }), 0);
    ASSERT_TRUE(handler->handleClick(hole));
    EXPECT_TRUE(lucy->hasHoleQueued(hole));
    ASSERT_GE(runUntil([&] { return lucy->activity == Lucy::ActivityWaitingForTools; }), 0);
    EXPECT_EQ(survey->holeState, KavrinHole::Active);
    EXPECT_EQ(lucy->currentHole.get(), hole);
    ASSERT_EQ(lucy->wantedCount, 1);

    // Hannah fetches the wanted tool and brings it; Lucy works, photographs, and is done.
    const int wanted = lucy->wantedRequests[0];
    KavrinItem* wantedTool = tool(wanted == RequestSifter ? "ITEM_SIFTER" : "ITEM_BRUSH");
    ASSERT_NE(wantedTool, nullptr);
    handler->handleClick(wantedTool);
    handler->handleClick(hole);
    ASSERT_GE(runUntil([&] { return lucy->activity == Lucy::ActivityCollecting; }), 0);
    ASSERT_GE(runUntil([&] { return lucy->activity == Lucy::ActivityNone; }), 0);
    EXPECT_EQ(level->found.size(), 1u);
    EXPECT_EQ(hole->holeState, KavrinHole::Finished);
    EXPECT_GE(runUntil([&] { return lucy->isAtHome() && lucy->state == KavrinCharacter::StateIdle; }), 0);
    if (own)
        level->clickHandler = nullptr;
}

TEST_F(LucyAtHole, TheLevelGoesWhileSheCollects)
{
    build();
    uncover('B');
    waitingFor(0, 0);
    lucy->activity = Lucy::ActivityUsingTool;
    lucy->onArrival();
    frames(*level, 500);
    ASSERT_NE(lucy->artifactText, nullptr);
    // The fixture's teardown destroys the level mid-flight; the leak check watches.
}

} // namespace

namespace {

// Hannah bringing Lucy her tool at the find stands clear of both: not with her feet
// on the find (behind the pit's middle, the find drawn over her legs), nor over Lucy.
TEST_F(LucyAtHole, HannahHandsTheToolOverWithHerFeetOffTheFind)
{
    std::vector<kv::test::CampPicture> looks;
    for (const char* look : {"LUCY_DEFAULT", "LUCY_IDLE", "LUCY_IDLE_HOLE", "LUCY_ACTIVITY", "HANNAH_DEFAULT",
                             "HANNAH_IDLE", "HANNAH_WALK_BACK", "HANNAH_WALK_BACK_CARRY", "HANNAH_WALK_FRONT",
                             "HANNAH_WALK_FRONT_CARRY", "HANNAH_WALK_SIDE", "HANNAH_WALK_SIDE_CARRY"})
        looks.push_back({look, 2, 64, 96});
    addPictures(looks);
    // The find where the game shows it, 64 px square at 0.85.
    QZ2::BasicProperties::instance->setInt("HOLE_ARTIFACT_X", 64);
    QZ2::BasicProperties::instance->setInt("HOLE_ARTIFACT_Y", 28);
    const float findHalf = 64 * 0.85f / 2;
    build();
    uncover('B');
    const QZ2::Point_t<float> place = hole->getStandPoint(5);
    lucy->setPosition(place.x, place.y);
    waitingFor(RequestSifter, 0);
    Hannah* hannah = level->hannah;
    ASSERT_NE(hannah, nullptr);
    hannah->addCarriedItem(tool("ITEM_SIFTER"));
    level->sendCharacterTo(hannah, hole);
    hannah->setCurrentTarget(hole);
    ASSERT_GE(runUntil([&] { return hannah->servedHole.get() == hole; }), 0) << "she never got there";
    const QZ2::Point_t<float> feet = site::feetOf(*hannah);
    ASSERT_NE(hole->artifactSprite, nullptr);
    const QZ2::RectF drawn = site::screenBox(*hole->artifactSprite);
    const float findX = drawn.x + drawn.width / 2, findY = drawn.y + drawn.height / 2;
    EXPECT_FALSE(std::abs(feet.x - findX) < findHalf && std::abs(feet.y - findY) < findHalf)
        << "her feet (" << feet.x << ", " << feet.y << ") on the find at (" << findX << ", " << findY << ")";
    EXPECT_FALSE(kv::test::overFigure(*hannah, *lucy)) << "one of them drawn over the other";
    EXPECT_EQ(scoreKinds(), std::vector<int>{SceneGame::HANNAH_GIVES_TOOL}) << "the tool handed over";
}

} // namespace
