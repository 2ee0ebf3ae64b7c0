// Completions of element timelines and fades with script closures: queued into the scene script's timed
// closures with the busy count, run in order before a save, dropped or run when the scene is left or
// closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "SceneObjects/HoSceneStandalone.h"
#include "SceneObjects/Spine/SpineBase.h"
#include "script/HoScriptClosure.h"
#include "script/HoScriptCommand.h"
#include "script/HoScriptCommandSupport.h"
#include "support/HoScriptRunSupport.h"
#include "support/SceneTestSupport.h"

namespace {

ESceneElement* element(HoScriptContext* context, HoScriptCommand* command) {
  EValue* value = readParameter(context, command, 0);
  return value ? value->asElement() : nullptr;
}

int ticks(HoScriptContext* context, HoScriptCommand* command, int p) {
  return static_cast<int>(numberOr(readParameter(context, command, p), 0));
}

// t_play E FROM TO { ... }: plays the timeline with the block as its completion (t_play_fx: an effect play).
void play(HoScriptContext* context, HoScriptCommand* command, bool fx) {
  if (ESceneElement* e = element(context, command))
    e->animate(1.0f, ticks(context, command, 1), ticks(context, command, 2), fx, command->makeClosure(context, 3, fx));
}
void tPlay(HoScriptContext* c, HoScriptCommand* m) { play(c, m, false); }
void tPlayFx(HoScriptContext* c, HoScriptCommand* m) { play(c, m, true); }

// t_fade E TICKS { ... }: fades the element out with the block as its completion.
void tFade(HoScriptContext* context, HoScriptCommand* command) {
  if (ESceneElement* e = element(context, command))
    e->fade(false, ticks(context, command, 1), false, command->makeClosure(context, 2, false));
}

// t_after_animate E { ... }: the block runs once the element's free-running clock completes a cycle.
void tAfterAnimate(HoScriptContext* context, HoScriptCommand* command) {
  ESceneElement* e = element(context, command);
  if (!e) return;
  e->afterAnimate = 1;
  e->afterAnimateClosure = command->makeClosure(context, 1, false);
}

char kPlay[] = "t_play";
char kPlayFx[] = "t_play_fx";
char kFade[] = "t_fade";
char kAfterAnimate[] = "t_after_animate";
char kEnd[] = "";

HoScriptCommandDescription g_commands[] = {
    {kCommandPlain, kPlay, "e**b", tPlay, 0},
    {kCommandPlain, kPlayFx, "e**b", tPlayFx, 0},
    {kCommandPlain, kFade, "e*b", tFade, 0},
    {kCommandPlain, kAfterAnimate, "eb", tAfterAnimate, 0},
    {kCommandPlain, kEnd, "", nullptr, 0},
};

// Each closure body appends its digit to $t: "note N" stands for "mul $t 10" and "add $t N".
std::string withNotes(std::string text) {
  for (size_t at = text.find("note "); at != std::string::npos; at = text.find("note ", at)) {
    const std::string digit = text.substr(at + 5, 1);
    text.replace(at, 6, "mul $t 10\n add $t " + digit);
  }
  return text;
}

class SceneCompletions : public ScriptedSceneTest {
 protected:
  void SetUp() override {
    ScriptedSceneTest::SetUp();
    // t_after SECONDS { ... } makes a timed closure of the scene script.
    for (HoScriptCommandDescription* table : {g_commands, script_test::g_testCommands}) registerCommands(table);
    newRoom();
  }

  // A fresh scene "room" with the elements door, lamp and cup, each bound to its script variable.
  void newRoom() {
    ScriptedSceneTest::newRoom({"door", "lamp", "cup"});
    door = scene->elements.data[0];
    lamp = scene->elements.data[1];
    cup = scene->elements.data[2];
    trace()->setNumber(0);
  }

  // Compiles "fun start { BODY }" with the task "job" on the door, and runs it with that task current.
  void start(const char* body) { runStart("fun start {\n" + withNotes(body) + "\n}\n"); }

  EValue* trace() { return script->getVariable("$t")->value; }
  int busy() { return script->state()->busyCount; }

  ESceneElement* door = nullptr;
  ESceneElement* lamp = nullptr;
  ESceneElement* cup = nullptr;
};

}  // namespace

TEST_F(SceneCompletions, EndedPlaysAndFadesQueueTheirCompletionsAndCountBusy) {
  start("t_play $door 0 -3 { note 1 }\n t_play_fx $lamp 0 -2 { note 2 }\n t_fade $cup 2 { note 3 }");
  ASSERT_EQ(job()->pendingClosures.count, 2);  // the effect play's closure is not the task's

  struct Tick {
    float trace;
    int busy;
    int queued;
    bool waiting;
  };
  // 1: the door plays and the cup fades, both busy. 2: the lamp's effect play and the cup's fade end: both
  // completions queue, neither counts. 3: the timed pass runs them, lamp before cup; the door's play ends
  // and its queued completion counts. 4: the game waits on that count while the timed pass runs it.
  // A tick waits when the last one was busy.
  const Tick expected[] = {{0, 2, 0, false}, {0, 1, 2, true}, {23, 1, 1, true}, {231, 0, 0, true}, {231, 0, 0, false}};
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i + 1);
    tickSceneOnItsOwn(scene);
    EXPECT_EQ(trace()->number, expected[i].trace);
    EXPECT_EQ(busy(), expected[i].busy);
    EXPECT_EQ(script->timedClosures.count, expected[i].queued);
    EXPECT_EQ(script->state()->waiting != 0, expected[i].waiting);
  }
  EXPECT_EQ(cup->visible, 0);
  EXPECT_EQ(job()->pendingClosures.count, 0);
}

TEST_F(SceneCompletions, PlaysEndingOnOneTickQueueInDepthOrderWhateverTheMemoryOrder) {
  // The timeline pass walks the elements in memory order; the completions still queue back to front.
  // Each case puts the elements at depths 0, 1, 2 in the order given of their addresses (lowest first).
  struct Case {
    const char* name;
    int depthOfAddressRank[3];
  };
  const Case cases[] = {{"reverse", {2, 1, 0}}, {"same", {0, 1, 2}}, {"mixed", {1, 2, 0}}};
  // With a skeletal animation alive anywhere the walk is in depth order.
  ASSERT_EQ(SpineAnimation::liveCount(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newRoom();
    ESceneElement* byAddress[] = {door, lamp, cup};
    std::sort(std::begin(byAddress), std::end(byAddress), std::less<ESceneElement*>());
    ESceneElement* byDepth[3] = {};
    for (int rank = 0; rank < 3; rank++) {
      byAddress[rank]->z.setNumber(static_cast<float>(c.depthOfAddressRank[rank]));
      byDepth[c.depthOfAddressRank[rank]] = byAddress[rank];
    }
    start("t_play_fx $door 0 -3 { note 1 }\n t_play_fx $lamp 0 -3 { note 2 }\n t_play_fx $cup 0 -3 { note 3 }");
    float expected = 0;
    for (ESceneElement* e : byDepth) expected = expected * 10 + (e == door ? 1 : e == lamp ? 2 : 3);
    for (int i = 0; i < 4; i++) tickSceneOnItsOwn(scene);
    EXPECT_EQ(scene->elements.data[0], byDepth[0]);
    EXPECT_EQ(trace()->number, expected);
  }
}

TEST_F(SceneCompletions, FlushRunsTheCompletionWithTheFewestTicksLeftEachRound) {
  start("t_after 0.3 { note 1 }\n t_after 0.1 { note 2 }\n t_after 0.2 { note 3 }\n"
        " t_play $door 0 -20 { note 4 }\n t_fade $cup 40 { note 5 }");
  lamp->fade(false, 5, false, nullptr);
  // 10 first; 20 of the last queued closure before the door's equal 20 (only a smaller value displaces,
  // closures are looked at first); the door's 20 before 30; 30; the cup's fade finishes in a round of its
  // own and queues its completion, which runs in the next. The lamp's fade ends on the spot.
  EXPECT_EQ(scene->flushPendingCallbacks(), 6);
  EXPECT_EQ(trace()->number, 23415.0f);
  EXPECT_EQ(lamp->visible, 0);
  EXPECT_EQ(lamp->fadeDuration, 0);
  EXPECT_EQ(cup->visible, 0);
  EXPECT_FALSE(scene->hasPendingCallbacks());
  EXPECT_EQ(job()->pendingClosures.count, 0);
  EXPECT_EQ(scene->flushPendingCallbacks(), 0);

  // Nothing runs twice: the emptied queue slots go in the next timed pass.
  tickSceneOnItsOwn(scene);
  EXPECT_EQ(trace()->number, 23415.0f);
  EXPECT_EQ(script->timedClosures.count, 0);
}

TEST_F(SceneCompletions, LeaveDropsCompletionsAndClosedRunsThem) {
  struct Case {
    const char* name;
    void (HoScene::*event)();
    float trace;
  };
  // Both run the script's timed closures first; closing then runs each element's timeline, after-animate
  // and fade completions in element order.
  const Case cases[] = {{"leave", &HoScene::leave, 3}, {"closed", &HoScene::closed, 3124}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newRoom();
    start("t_play $door 0 -50 { note 1 }\n t_after_animate $door { note 2 }\n t_after 0.5 { note 3 }\n"
          " t_fade $cup 40 { note 4 }");
    ASSERT_EQ(job()->pendingClosures.count, 4);
    (scene->*c.event)();
    EXPECT_EQ(trace()->number, c.trace);
    EXPECT_EQ(door->completion, nullptr);
    EXPECT_EQ(door->afterAnimateClosure, nullptr);
    EXPECT_EQ(cup->fadeCompletion, nullptr);
    EXPECT_EQ(script->timedClosures.count, 0);
    EXPECT_EQ(job()->pendingClosures.count, 0);
    EXPECT_EQ(scene->leavingFlag, 0);
  }
}
