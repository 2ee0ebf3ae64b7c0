// Element events in their three passes, through a content's scene script: what an element answers in the
// probe pass, what it offers the hint search, and when its block runs in the normal pass; "on_use" with
// items and source elements, pressing and releasing, the slide gesture, "on", "execute_immediately" and
// the task enabling the sample's actions use.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/HoApplication.h"
#include "game/HoInventoryItem.h"
#include "support/HoScriptRunSupport.h"
#include "support/TestContent.h"

namespace {

// Gives NaN for any value that is not a number, so a float expectation against a non-number fails.
float num(const EValue& value) { return value.kind == EValueKind::Number ? value.number : NAN; }

// Each test runs on fresh test content that has a new scene, made the content's active scene.
class EventCommands : public ScriptRunTest {
 protected:
  void SetUp() override {
    ScriptRunTest::SetUp();
    content = makeTestContent();
    newScene(content);
    content->activeScene = scene.get();
  }
  // The hint candidates point at scene elements, so they are dropped before the scene and the
  // over-HUD scene they point into; the content is destroyed after both scenes.
  void TearDown() override {
    content->hints().clearCandidates();
    scene.reset();
    overHud.reset();
    destroyTestContent(content);
    ScriptRunTest::TearDown();
  }

  // Compiles the script, runs its initialisation and enables every declared task.
  void load(const std::string& text) {
    // On a compile failure, the first collected line, the compiler's message, is shown with the
    // failure.
    ASSERT_TRUE(compile(text.c_str())) << take()[0];
    context->runInitBlocks();
    // A task left alone stays disabled (see the enable test), so each declared task is enabled
    // here to let its blocks answer events.
    for (int i = 0; i < context->tasks.count; i++) context->tasks[i]->setState(kTaskEnabled);
  }
  // Sets the probe and hint flags for a single event pass and clears both afterwards, so the next
  // pass is a normal one unless it is set again.
  void pass(bool probe, bool hint) {
    HoScriptState* state = context->state();
    state->elementProbe = probe;
    state->hintProbe = hint;
    context->runEventPass();
    state->elementProbe = state->hintProbe = false;
  }
  void probe() { pass(true, false); }
  void hint() { pass(false, true); }
  void normal() { pass(false, false); }

  HoContent* content = nullptr;
  // Owned here only for the slide test; it is reset in TearDown before the content is destroyed.
  std::unique_ptr<HoScene> overHud;
};

// Each pointer event: the flag it answers with, the click slot that runs its block.
TEST_F(EventCommands, PointerEventsAnswerTheProbeAndRunWhenTheirSlotHoldsTheElement) {
  // Pairs each event with a member pointer to the behaviour flag it sets and a member pointer to
  // the pointer slot that triggers it, so one loop covers all four.
  const struct {
    const char* event;
    uint8_t EElementBehaviour::*flag;
    ESceneElement* EPointerState::*slot;
  } cases[] = {
      {"on_look", &EElementBehaviour::lookable, &EPointerState::lookClicked},
      {"on_pick", &EElementBehaviour::pickable, &EPointerState::pickClicked},
      {"on_goto", &EElementBehaviour::gotoable, &EPointerState::gotoClicked},
      {"on_click", &EElementBehaviour::clickable, &EPointerState::clickedElement},
  };
  for (const auto& c : cases) {
    // A fresh scene for each case, so flags and counters left by the previous event do not carry
    // over.
    newScene(content);
    ESceneElement* shown = placed("shown");
    ESceneElement* hidden = placed("hidden");
    ESceneElement* pro = placed("pro");
    hidden->visible = pro->visible = 0;
    pro->proActive.setNumber(1);
    std::string script;
    for (const char* name : {"shown", "hidden", "pro"})
      script += std::string("action a_") + name + " $" + name + " {\n  " + c.event + " 3 { add $ran_" + name + " 1 }\n}\n";
    load(script);
    // The probe pass only records answers: it sets the flag and pointer index 3, and the counter
    // check below shows it runs no block.
    probe();
    EXPECT_EQ(shown->behaviour.*c.flag, 1) << c.event;
    EXPECT_EQ(shown->pointerIndex, 3) << c.event;
    EXPECT_EQ(hidden->behaviour.*c.flag, 0) << c.event;  // a hidden element answers nothing
    // A hidden element's pointer index stays at 255.
    EXPECT_EQ(hidden->pointerIndex, 255) << c.event;
    EXPECT_EQ(pro->behaviour.*c.flag, 1) << c.event;  // unless it is pro-active
    EXPECT_EQ(counter("$ran_shown"), 0) << c.event;

    // With the slot empty, a normal pass runs nothing.
    normal();
    EXPECT_EQ(counter("$ran_shown"), 0) << c.event;
    content->pointer.*c.slot = shown;
    normal();
    EXPECT_EQ(counter("$ran_shown"), 1) << c.event;
    EXPECT_EQ(counter("$ran_hidden"), 0) << c.event;
    // Running an action's block leaves that action enabled.
    EXPECT_EQ(context->getTask(HoApplication::intern("a_shown"))->state, kTaskEnabled) << c.event;
    // The slot is cleared so the next case starts with nothing clicked.
    content->pointer.*c.slot = nullptr;
  }
}

// The hint pass offers the elements of tasks (not actions) to the hint search: shown ones, and those
// marked no_hint only through "on_pick".
TEST_F(EventCommands, HintsAreOfferedByShownTasksOnlyAndOnPickDespiteNoHint) {
  for (const char* event : {"on_look", "on_pick", "on_click"}) {
    newScene(content);
    // `newScene` replaces `scene`, so the active scene is pointed at the new one again.
    content->activeScene = scene.get();
    // Candidates left over from the previous event are cleared so the counts below are this case's
    // own.
    content->hints().clearCandidates();
    ESceneElement* plain = placed("plain");
    ESceneElement* marked = placed("marked");
    ESceneElement* hidden = placed("hidden");
    ESceneElement* acted = placed("acted");
    marked->noHint.setNumber(1);
    hidden->visible = 0;
    std::string script;
    for (const char* name : {"plain", "marked", "hidden"})
      script += std::string("task t_") + name + " $" + name + " {\n  " + event + " 1 { }\n}\n";
    // `acted` belongs to an action, not a task, so it tests that actions offer nothing.
    script += std::string("action x_acted $acted {\n  ") + event + " 1 { }\n}\n";
    load(script);
    hint();
    auto offered = [this](ESceneElement* e) {
      for (int i = 0; i < content->hints().candidates().count; i++)
        if (content->hints().candidates()[i] == e) return true;
      return false;
    };
    EXPECT_TRUE(offered(plain)) << event;
    EXPECT_EQ(offered(marked), std::string(event) == "on_pick") << event;
    EXPECT_FALSE(offered(hidden)) << event;
    EXPECT_FALSE(offered(acted)) << event;  // actions offer no hints
    // With on_pick both plain and marked are offered (2); otherwise only plain (1).
    EXPECT_EQ(content->hints().candidates().count, std::string(event) == "on_pick" ? 2 : 1) << event;
  }
}

TEST_F(EventCommands, UseHintsOfferPlusItemsOnlyWhenTheyDisableTheirScene) {
  ESceneElement* door = placed("door");
  HoInventoryItem plain;
  // The two plus items differ only in `disable_scene`: 1 for plusOn and 2 for plusOff.
  HoPlusInventoryItem plusOff(content, "plus_off"), plusOn(content, "plus_on");
  plusOn.disableSceneValue.setNumber(1);
  plusOff.disableSceneValue.setNumber(2);
  for (HoInventoryItem* item : {static_cast<HoInventoryItem*>(&plain), static_cast<HoInventoryItem*>(&plusOff),
                                static_cast<HoInventoryItem*>(&plusOn)}) {
    // All three items get the same picked state and counts, so the candidates differ only by item
    // kind and `disable_scene`.
    item->picked.setNumber(1);
    item->count.setNumber(2);
    item->totalCount.setNumber(2);
  }
  *variable("$plain") = EValue::makeInventoryItem(&plain);
  *variable("$off") = EValue::makeInventoryItem(&plusOff);
  *variable("$on") = EValue::makeInventoryItem(&plusOn);
  load("task t_plain $door {\n  on_use $plain 1 { }\n}\n"
       "task t_off $door {\n  on_use $off 1 { }\n}\n"
       "task t_on $door {\n  on_use $on 1 { }\n}\n");
  // The global `##show_hint` is set to 1 before the hint pass.
  context->globalContext()->getVariable(HoApplication::intern("##show_hint"))->value->setNumber(1);
  hint();
  // The door once, with the item of each use that offered it, in order: a plus item only when its
  // "disable_scene" is 1.
  ASSERT_EQ(content->hints().candidates().count, 1);
  EXPECT_EQ(content->hints().candidates()[0], door);
  ASSERT_EQ(content->hints().candidateItems().count, 2);
  EXPECT_EQ(content->hints().candidateItems()[0], &plain);
  EXPECT_EQ(content->hints().candidateItems()[1], &plusOn);
}

// Each slot event runs its block once when its slot holds the element and does not run when the
// slot is empty; `on_move` is checked separately.
TEST_F(EventCommands, SlotEventsRunPlainBlocks) {
  const struct {
    const char* event;
    ESceneElement* EPointerState::*slot;
  } cases[] = {
      {"on_hover", &EPointerState::hoverEnterElement},   {"on_hovering", &EPointerState::topElement},
      {"on_mouse_out", &EPointerState::hoverLeaveElement}, {"on_start_move", &EPointerState::dragStartElement},
      {"on_end_move", &EPointerState::dragDropElement},
  };
  ESceneElement* e = placed("e");
  std::string script = "action a $e {\n";
  // Each event counts into a variable named after itself, such as `$n_on_hover`.
  for (const auto& c : cases) script += std::string("  ") + c.event + " { add $n_" + c.event + " 1 }\n";
  // `on_move $e 2 5` names the move target, the drag pointer index 2 and the pointer index 5,
  // which the probe below checks.
  script += "  on_move $e 2 5 { add $n_on_move 1 }\n}\n";
  load(script);
  normal();
  for (const auto& c : cases) EXPECT_EQ(counter((std::string("$n_") + c.event).c_str()), 0) << c.event;
  for (const auto& c : cases) {
    content->pointer.*c.slot = e;
    normal();
    content->pointer.*c.slot = nullptr;
    EXPECT_EQ(counter((std::string("$n_") + c.event).c_str()), 1) << c.event;
  }
  probe();
  EXPECT_EQ(e->behaviour.movable, 1);
  EXPECT_EQ(e->moveTarget, e);
  EXPECT_EQ(e->dragPointerIndex, 2);
  EXPECT_EQ(e->pointerIndex, 5);
  // While the element is being dragged, each normal pass runs `on_move`, so two passes give 2.
  content->pointer.draggingElement = e;
  normal();
  normal();
  EXPECT_EQ(counter("$n_on_move"), 2);  // every tick of the drag
}

// A use names either an item (`$item`) or an element (`$key`); the function `on_generic_dummy_use`
// receives the message key of a use with nothing taken.
TEST_F(EventCommands, UseAcceptsItemsAndSourceElementsAndRunsOnAMatchingDrop) {
  ESceneElement* door = placed("door");
  ESceneElement* key = placed("key");
  HoInventoryItem item, other;
  *variable("$item") = EValue::makeInventoryItem(&item);
  load("action with_item $door {\n  on_use $item 7 { add $used 1 }\n}\n"
       "action with_key $door {\n  on_use $key 8 { add $keyed 1 }\n}\n"
       "fun on_generic_dummy_use %key {\n  set $dummy %key\n}\n");
  // The probe binds the door to the item, makes the key a clickable use source aimed at the door,
  // and registers one drop target.
  probe();
  ASSERT_EQ(item.boundElements.count, 1);
  EXPECT_EQ(item.boundElements[0], door);
  EXPECT_EQ(key->useSource, 1);
  EXPECT_EQ(key->behaviour.clickable, 1);
  EXPECT_EQ(key->useTarget, door);
  EXPECT_EQ(door->itemTarget, 1);
  ASSERT_EQ(content->pointer.dropTargets.count, 1);

  // Another item dropped on the door is no match; the right one runs the block and is consumed.
  content->pointer.useClicked = door;
  content->pointer.usedItem = &other;
  // The held item is also the wrong one, so neither the used item nor the held item matches.
  content->setHeldItem(&other);
  normal();
  EXPECT_EQ(counter("$used"), 0);
  content->pointer.usedItem = &item;
  normal();
  EXPECT_EQ(counter("$used"), 1);
  // A matching use marks the pointer's use as consumed.
  EXPECT_EQ(content->pointer.useConsumed, 1);
  EXPECT_EQ(door->pointerIndex, 8);  // the last use event of the pass set it

  // The held key dropped on the door.
  content->pointer.usedItem = nullptr;
  content->setHeldItem(nullptr);
  // With no item, the taken key element together with the clicked door runs the key's use.
  content->takenElement = key;
  normal();
  EXPECT_EQ(counter("$keyed"), 1);

  // A click with nothing taken on the door is a dummy use; without a localized key, "msg_dummy_use".
  content->pointer.useClicked = nullptr;
  content->takenElement = nullptr;
  content->pointer.itemClicked = door;
  content->pointer.useConsumed = 0;
  normal();
  // The test content has no localized key, so the function receives "msg_dummy_use" as it stands.
  EXPECT_STREQ(variable("$dummy")->asText(), "msg_dummy_use");
  EXPECT_EQ(content->pointer.useConsumed, 1);
  EXPECT_EQ(counter("$used"), 1);
}

TEST_F(EventCommands, PressingAndReleasingFollowTheButton) {
  // `application` supplies the button state that the pressed and released events read.
  HoApplication application(nullptr);
  ESceneElement* e = placed("e");
  load("action a $e {\n  on_pressed 1 { add $pressed 1 }\n  on_released 1 { add $released 1 }\n}\n");
  content->pointer.topElement = e;
  normal();
  EXPECT_EQ(counter("$pressed"), 0);  // no click in this tick
  // Pressed needs a click on the top element in the same tick as the button being down.
  content->pointer.clicked = 1;
  application.buttonsDown[0] = 1;
  normal();
  EXPECT_EQ(counter("$pressed"), 1);
  EXPECT_EQ(content->pointer.pressedElement, e);
  content->pointer.clicked = 0;
  normal();
  EXPECT_EQ(counter("$released"), 0);  // still held
  application.buttonsDown[0] = 0;
  // Released needs the button to be up now and down in the previous tick; it also clears the
  // pressed element.
  application.buttonsPrevious[0] = 1;
  normal();
  EXPECT_EQ(counter("$released"), 1);
  EXPECT_EQ(content->pointer.pressedElement, nullptr);
}

TEST_F(EventCommands, ASlidePastItsDistanceRunsItsBlockAndReleasingResetsIt) {
  HoApplication application(nullptr);
  // The over-HUD scene holds the two arrow templates that the slide copies into the scene.
  overHud = std::make_unique<HoScene>(content);
  content->systemScenes.overHudScene = overHud.get();
  for (const char* name : {"arrow_empty", "arrow_full"}) {
    ESceneElement* arrow = overHud->elementPool.allocate();
    arrow->attach(overHud.get(), name);
    overHud->elements.add(arrow);
    // The arrows are 40 by 40 and all their position and angle channels are numbers, so their
    // transforms can be computed.
    arrow->baseWidth = arrow->baseHeight = 40;
    for (EValue* v : {&arrow->x, &arrow->y, &arrow->z, &arrow->angle, &arrow->offsetZ}) v->setNumber(0);
    arrow->sx.setNumber(1);
    arrow->sy.setNumber(1);
  }
  ESceneElement* e = placed("lever", 100, 100);
  // `on_slide 0 ~x 30 6` is a direction of 0 degrees, a non-number distance (the default 200
  // applies, see below), a window of plus or minus 30 degrees and pointer index 6.
  load("action pull $lever {\n  on_slide 0 ~x 30 6 { add $slid 1 }\n}\n");
  probe();
  // The probe puts copies of the arrows into the scene under new names, with the full arrow
  // parented to the empty one.
  ESceneElement* empty = scene->findElement(HoApplication::intern("e__arrow_empty_"));
  ESceneElement* full = scene->findElement(HoApplication::intern("e__arrow_full_"));
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->parent, empty);
  EXPECT_FLOAT_EQ(num(empty->z), -10000);
  // The empty arrow is placed at the lever's x of 100.
  EXPECT_FLOAT_EQ(num(empty->x), 100);
  EXPECT_EQ(empty->pointerIndex, 6);
  EXPECT_FLOAT_EQ(num(empty->angle), -360);
  EXPECT_EQ(empty->visible, 1);
  EValue* x2 = full->getPropertyAddress(HoApplication::intern("x2"), true);
  EXPECT_NEAR(num(*x2), 0, 1e-5);

  // Each step moves the pointer, holds the button down, puts the arrow's angle back to 0 and
  // updates its transform, then probes.
  auto step = [&](float x, float y, bool click) {
    content->pointer.x = x;
    content->pointer.y = y;
    content->pointer.clicked = click;
    application.buttonsDown[0] = 1;
    empty->angle.setNumber(0);
    empty->updateTransform();
    probe();
  };
  step(100, 100, true);  // pressed on the arrow: the gesture starts here
  step(150, 100, false);
  EXPECT_NEAR(num(*x2), 0.25f, 1e-5);  // 50 of the default distance 200
  step(150, 60, false);              // upward: outside the window of 0 +- 30 degrees
  // Outside the window the ratio falls by 0.01 per tick: 0.25 becomes 0.24.
  EXPECT_NEAR(num(*x2), 0.24f, 1e-5);
  step(150, 100, false);  // back: grows by 0.01 a tick towards the last ratio
  EXPECT_NEAR(num(*x2), 0.25f, 1e-5);
  EXPECT_EQ(counter("$slid"), 0);
  // 320 - 100 = 220 is past the distance of 200, so the ratio caps at 1 and the block runs.
  step(320, 100, false);
  EXPECT_NEAR(num(*x2), 1, 1e-5);
  EXPECT_EQ(counter("$slid"), 1);
  step(330, 100, false);  // still beyond the distance with the button held
  EXPECT_EQ(counter("$slid"), 2);
  application.buttonsDown[0] = 0;
  // Releasing the button resets the ratio to 0.
  probe();
  EXPECT_NEAR(num(*x2), 0, 1e-5);
  step(330, 100, false);  // held again, but not pressed on the arrow: nothing
  EXPECT_EQ(counter("$slid"), 2);
  EXPECT_TRUE(take().empty());
  (void)e;
}

// With no arrows in the over-HUD scene, two probes give a single report, add no element (the lever
// stays the only one) and run no block.
TEST_F(EventCommands, ASlideWithoutArrowsIsReportedOnceAndDoesNothing) {
  HoApplication application(nullptr);
  placed("lever", 100, 100);
  load("action pull $lever {\n  on_slide 0 10 30 6 { add $slid 1 }\n}\n");
  application.buttonsDown[0] = 1;
  content->pointer.clicked = 1;
  probe();
  probe();
  std::vector<std::string> lines = take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("There is no arrows in over_hud"), std::string::npos);
  EXPECT_EQ(scene->elements.count, 1);
  EXPECT_EQ(counter("$slid"), 0);
}

TEST_F(EventCommands, ExecuteImmediatelyCompletesNestedTimedWorkBeforeTheNextCommand) {
  // `after 1` and the nested `after 2` both finish inside `execute_immediately`, so `$b` is
  // already 1 when `set $c $b` runs and nothing is left queued.
  runInit("execute_immediately {\n  after 1 {\n    set $a 1\n    after 2 { set $b 1 }\n  }\n}\nset $c $b\n");
  EXPECT_FLOAT_EQ(num(*variable("$a")), 1);
  EXPECT_FLOAT_EQ(num(*variable("$c")), 1);
  EXPECT_EQ(context->timedClosures.count, 0);
}

// `again` queues itself again each round: `execute_immediately` stops after some rounds (more than
// 100 here) and init goes on to `set $after`.
TEST_F(EventCommands, ExecuteImmediatelyStopsWorkThatRequeuesItself) {
  ASSERT_TRUE(compile("fun again {\n  add $rounds 1\n  after 0 { call again }\n}\n"
                      "init {\n  execute_immediately { call again }\n  set $after 1\n}\n"));
  context->runInitBlocks();
  EXPECT_FLOAT_EQ(num(*variable("$after")), 1);
  EXPECT_GT(counter("$rounds"), 100);
  EXPECT_EQ(context->timedClosures.count, 1);  // the last round's work stays queued
}

// `on` runs only when its signal has both fired and is active; a hint pass does not run it.
TEST_F(EventCommands, OnRunsOnlyForAnActiveSignalThatFired) {
  load("on !go { add $ran 1 }\n");
  ASSERT_EQ(context->signals.count, 1);
  HoScriptSignal* go = context->signals[0];
  go->fired = 1;
  go->active.setNumber(0);
  normal();
  EXPECT_EQ(counter("$ran"), 0);
  go->active.setNumber(1);
  normal();
  EXPECT_EQ(counter("$ran"), 1);
  go->fired = 0;
  normal();
  EXPECT_EQ(counter("$ran"), 1);
  hint();
  EXPECT_EQ(counter("$ran"), 1);
}

TEST_F(EventCommands, EnableSetsTheCurrentTaskOrTheNamedOne) {
  ESceneElement* e = placed("e");
  // Uses `compile` rather than `load`, so tasks are not all enabled: `opened` is enabled by its
  // own init and `later` stays disabled until `enable @later`.
  ASSERT_TRUE(compile("action opened $e {\n  init { enable }\n  on_click { add $clicks 1 }\n}\n"
                      "task later $e {\n  on_click { }\n}\n"
                      "fun enable_later {\n  enable @later\n}\n"));
  context->runInitBlocks();
  EXPECT_EQ(context->getTask(HoApplication::intern("opened"))->state, kTaskEnabled);
  EXPECT_EQ(context->getTask(HoApplication::intern("later"))->state, kTaskDisabled);
  function("enable_later")->call(true, nullptr);
  EXPECT_EQ(context->getTask(HoApplication::intern("later"))->state, kTaskEnabled);
  // The enabled action now answers a click.
  content->pointer.clickedElement = e;
  normal();
  EXPECT_EQ(counter("$clicks"), 1);
}

TEST_F(EventCommands, PlatformQuestionsAnswerWithoutAnythingToDo) {
  // `ios_network_state` stores 1, and the rate and tell-a-friend commands only print a line each.
  runInit("ios_network_state $net\n");
  EXPECT_FLOAT_EQ(num(*variable("$net")), 1);
  EXPECT_EQ(runInit("zqj_rate 1\nzqj_tell_friend\n"), (std::vector<std::string>{"ZQJ rate game", "ZQJ Tell a friend"}));
}

}  // namespace
