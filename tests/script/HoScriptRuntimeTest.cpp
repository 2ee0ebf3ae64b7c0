/*
 * Runs compiled scripts through ticks, flushes and direct calls to check how timed closures,
 * signals, waits and tasks interact, and how closures behave once their scene or context is gone.
 * The fixture's tick() advances the runtime and numbers ticks from the ticks counter, and take()
 * returns and clears the printed lines. RuntimeTest adds helpers that write values straight into a
 * function's formals before calling it. Several tests share kStart, whose closure prints its label
 * and the tick it ran in.
 */
#include "support/HoScriptRunSupport.h"

namespace {

class RuntimeTest : public ScriptRunTest {
 protected:
  // Calls a script function with one number for its first formal.
  void callWith(const char* name, float number) {
    // callWithArgument binds this value to the function's first formal only.
    EValue argument = EValue::makeNumber(number);
    function(name)->callWithArgument(&argument);
  }
  void start(const char* label, float seconds) {
    EValue arguments[2] = {EValue::makeText(HoApplication::intern(label)), EValue::makeNumber(seconds)};
    // Parameters 1 and 2 of start's declaration are its two formals, %label and %s. They are
    // written directly, then the function is called.
    HoScriptCommand* declaration = function("start")->definingCommand;
    *declaration->parameters[1].asVariable()->value = arguments[0];
    *declaration->parameters[2].asVariable()->value = arguments[1];
    function("start")->call(false, nullptr);
  }
  HoScriptSignal* signal(const char* name) { return context->getSignal(name); }
};

// The closure captures %label, and ##tick prints the tick in which the countdown ended.
constexpr const char* kStart = "fun start %label %s {\n  t_after %s {\n    print %label ##tick\n  }\n}\n";

TEST_F(RuntimeTest, TimedClosureRunsInTheTickItsCountdownEnds) {
  ASSERT_TRUE(compile("fun later %s {\n  t_after %s {\n    print ran ##tick\n  }\n}\n"));
  struct Case {
    float seconds;
    int tick;  // made after tick 3: runs in tick 3 + round(seconds x 100), at least 4
  } cases[] = {{0.5f, 53}, {0.01f, 4}, {0.0f, 4}, {-1.0f, 4}, {0.004f, 4}, {0.126f, 16}};
  // ticks is reset so each case counts from 1. Worked examples: 0.126 s is 12.6 ticks, which
  // rounds to 13, so the closure runs in tick 16. 0.004 s rounds to 0, but the closure still waits
  // for the next tick, 4. tick(60) covers the longest case, tick 53.
  for (const Case& c : cases) {
    ticks = 0;
    tick(3);
    callWith("later", c.seconds);
    tick(60);
    EXPECT_EQ(take(), std::vector<std::string>{"ran " + std::to_string(c.tick)}) << c.seconds;
  }
}

TEST_F(RuntimeTest, SignalFiresForOneTickAfterItIsRaised) {
  ASSERT_TRUE(compile(
      "t_on !go {\n  print go ##tick\n  t_signal !now 0\n  t_signal !next 0.01\n  t_signal !second 0.02\n}\n"
      "t_on !now {\n  print now ##tick\n}\n"
      "t_on !next {\n  print next ##tick\n}\n"
      "t_on !second {\n  print second ##tick\n}\n"));
  context->runInitBlocks();
  tick();
  // raised is set directly, between tick 1 and tick 2.
  signal("go")->raised = 1;  // as the engine raises a scene signal between ticks
  tick(5);
  // go fires in tick 2; raised in its event pass, "now" fires in tick 3 and never again; a delay of one
  // tick raises at the signal update of tick 3, so it fires in tick 3 too; two ticks fire in tick 4.
  EXPECT_EQ(take(), (std::vector<std::string>{"go 2", "now 3", "next 3", "second 4"}));
  // After its tick, now is neither fired nor raised again.
  EXPECT_FALSE(signal("now")->fired);
  EXPECT_FALSE(signal("now")->raised);
}

TEST_F(RuntimeTest, WaitRunsWhenItsSignalFiresAndKeepsTheSceneBusyUntilThen) {
  ASSERT_TRUE(compile(
      "fun start {\n  t_wait !s {\n    print waited ##tick\n  }\n  t_wait !never {\n    print never\n  }\n}\n"
      "t_on !go {\n  t_signal !s 0\n}\n"));
  context->runInitBlocks();
  tick();
  // t_wait leaves both closures waiting; neither runs here.
  function("start")->call(true, nullptr);
  EXPECT_TRUE(signal("s")->awaited);
  signal("go")->raised = 1;
  tick(100);
  // go fires in tick 2 and raises s with no delay, so the wait runs when s fires in tick 3.
  EXPECT_EQ(take(), std::vector<std::string>{"waited 3"});
  // Once the wait has run, s is no longer awaited.
  EXPECT_FALSE(signal("s")->awaited);
  EXPECT_EQ(context->waitClosures.count, 1);
  EXPECT_TRUE(context->isBusy());  // the wait on a signal that never fires
}

TEST_F(RuntimeTest, BlockingClosureGatesElementEventsButNotSignalHandlers) {
  ASSERT_TRUE(compile(
      "action a {\n  init {\n    t_enable\n  }\n  t_click {\n    print click ##tick\n  }\n}\n"
      "t_on !go {\n  print on ##tick\n}\n"
      "fun hold %s {\n  t_after %s {\n    print done ##tick\n  }\n}\n"
      "fun holdFx %s {\n  t_after_fx %s {\n    print done ##tick\n  }\n}\n"));
  context->runInitBlocks();
  struct Case {
    const char* function;
    std::vector<std::string> expected;
  } cases[] = {
      // Counted busy in ticks 3 to 6, so ticks 4 to 7 are waiting ones.
      {"hold", {"click 1", "click 2", "click 3", "on 5", "done 7", "click 8", "click 9"}},
      {"holdFx",
       {"click 1", "click 2", "click 3", "click 4", "click 5", "on 5", "click 6", "done 7", "click 7", "click 8",
        "click 9"}},
  };
  for (const Case& c : cases) {
    ticks = 0;
    // The call comes after tick 2, so the 0.05 s closure ends in tick 7. go is raised after tick 4
    // and fires in tick 5 in both cases.
    tick(2);
    callWith(c.function, 0.05f);
    tick(2);
    signal("go")->raised = 1;
    tick(5);
    EXPECT_EQ(take(), c.expected) << c.function;
    EXPECT_EQ(task("a")->state, kTaskEnabled);  // an action goes back to enabled after each click
  }
}

TEST_F(RuntimeTest, CompletedTaskClosesOnceItsClosuresHaveRun) {
  ASSERT_TRUE(compile(
      "task t {\n  init {\n    t_enable\n  }\n  t_click {\n    t_after 0.02 {\n      print later ##tick\n    }\n"
      "    t_complete\n  }\n}\n"));
  context->runInitBlocks();
  std::vector<int> states, blocking;
  for (int i = 0; i < 4; i++) {
    tick();
    // The click's closure is made in tick 1 with 0.02 s, so it runs in tick 3. Until then the
    // completed task stays counted as blocking, and only afterwards does it close.
    states.push_back(task("t")->state);
    blocking.push_back(context->state()->taskBlockingCount);
  }
  EXPECT_EQ(states, (std::vector<int>{kTaskCompleted, kTaskCompleted, kTaskClosed, kTaskClosed}));
  EXPECT_EQ(blocking, (std::vector<int>{1, 1, 0, 0}));
  EXPECT_EQ(take(), std::vector<std::string>{"later 3"});
  EXPECT_FALSE(context->isBusy());
}

TEST_F(RuntimeTest, FlushRunsSmallestCountdownFirstNearestTheEndAmongEqualOnes) {
  ASSERT_TRUE(compile(std::string(kStart)
                          .append("fun chain {\n  t_after 0.03 {\n    print A\n    t_after 0.01 {\n      print D\n"
                                  "    }\n  }\n}\n")
                          .c_str()));
  struct Case {
    std::vector<std::pair<const char*, float>> closures;  // in list order
    std::vector<std::string> expected;
  } cases[] = {
      {{{"A", 0.05f}, {"B", 0.02f}, {"C", 0.02f}}, {"C ?", "B ?", "A ?"}},
      {{{"A", 0.02f}, {"B", 0.05f}, {"C", 0.02f}}, {"C ?", "A ?", "B ?"}},
      // Taking B out moves C into its place.
      {{{"A", 0.03f}, {"B", 0.01f}, {"C", 0.02f}}, {"B ?", "C ?", "A ?"}},
  };
  for (const Case& c : cases) {
    for (const auto& [label, seconds] : c.closures) start(label, seconds);
    context->flushTimedClosures();
    EXPECT_EQ(take(), c.expected);
    // The flush leaves no timed closures behind.
    EXPECT_EQ(context->timedClosures.count, 0);
  }
  // A closure made while flushing is flushed too.
  function("chain")->call(true, nullptr);
  start("B", 0.02f);
  context->flushTimedClosures();
  EXPECT_EQ(take(), (std::vector<std::string>{"B ?", "A", "D"}));
}

TEST_F(RuntimeTest, NestedPassLeavesItsCallersCollectedClosures) {
  ASSERT_TRUE(compile(
      std::string(kStart).append("fun first {\n  t_after 0.01 {\n    print A\n    t_update\n  }\n}\n").c_str()));
  // The first tick comes before any closure is made, so all of them count down from tick 2.
  tick();
  function("first")->call(true, nullptr);
  start("B", 0.01f);
  start("C", 0.01f);
  start("E", 0.03f);
  tick();
  // Collected last to first, run first to last; the nested pass inside A counts E down once more.
  EXPECT_EQ(take(), (std::vector<std::string>{"A", "B 2", "C 2"}));
  tick();
  // E, made after tick 1 with 0.03 s, would end in tick 4. The extra countdown in A's nested pass
  // brings it to tick 3.
  EXPECT_EQ(take(), std::vector<std::string>{"E 3"});
}

TEST_F(RuntimeTest, ClosureSeesItsFrameAsItWasAndGivesItBack) {
  ASSERT_TRUE(compile("fun keep {\n  set %x 1\n  t_after 0.01 {\n    print x %x\n    set %x 5\n  }\n  set %x 2\n}\n"));
  function("keep")->call(true, nullptr);
  // This is the block of keep's declaration, whose frame holds the function's own %x.
  HoScriptBlock* body = function("keep")->definingCommand->parameters[9].asBlock();
  EValue* x = body->frame->find(HoApplication::intern("%x"))->value;
  ASSERT_EQ(x->number, 2.0f);
  // A placeholder current block is set so the test can check the closure pass restores it
  // afterwards.
  HoScriptBlock outer;
  context->state()->currentBlock = &outer;
  context->updateTimedClosures();
  EXPECT_EQ(take(), std::vector<std::string>{"x 1"});
  // The closure printed the 1 it captured and set its own copy to 5. The frame's %x keeps the 2
  // that keep left there.
  EXPECT_EQ(x->number, 2.0f);
  EXPECT_EQ(context->state()->currentBlock, &outer);
  // outer is a local, so the pointer is cleared before it goes out of scope.
  context->state()->currentBlock = nullptr;
}

TEST_F(RuntimeTest, InitDisablesTasksWhoseDeclaredElementIsMissing) {
  struct Case {
    const char* script;
    int state;
  } cases[] = {
      {"task t $missing {\n  init {\n    t_enable\n  }\n}\n", kTaskDisabled},
      {"task t $missing {\n  init {\n    t_enable\n  }\n  on_hint {\n  }\n}\n", kTaskEnabled},
      {"task t $door {\n  init {\n    t_enable\n  }\n}\n", kTaskEnabled},
      {"task t {\n  init {\n    t_enable\n  }\n}\n", kTaskEnabled},
  };
  for (const Case& c : cases) {
    // Each case starts a new scene so the task is compiled and initialised afresh.
    newScene();
    addElement("door");
    variable("$door")->setPointer(EValueKind::Element, scene->findElement("door"));
    ASSERT_TRUE(compile(c.script)) << c.script;
    context->runInitBlocks();
    EXPECT_EQ(task("t")->state, c.state) << c.script;
    // isEnabled mirrors the task state as 1 or 0.
    EXPECT_EQ(task("t")->isEnabled.number, c.state == kTaskEnabled ? 1.0f : 0.0f) << c.script;
  }
}

TEST_F(RuntimeTest, InitRunsWithTheTaskCurrentAndTheScenesSet) {
  addElement("door");
  variable("$door")->setPointer(EValueKind::Element, scene->findElement("door"));
  ASSERT_TRUE(compile("init {\n  print ##active_scene\n}\ntask t $door {\n  init {\n    print #@ #$\n  }\n}\n"));
  context->runInitBlocks();
  // The scene is set while the plain init runs, and #@ and #$ hold the task and its element during
  // the task's init.
  EXPECT_EQ(take(), (std::vector<std::string>{"c'room", "@room:t $room:door"}));
  // Both are cleared again once init is done.
  EXPECT_TRUE(variable("#@")->isNone());
  EXPECT_EQ(variable("##active_scene")->asScene(), nullptr);
}

TEST_F(RuntimeTest, CallsReachNativeBodiesAndBindTheFirstFormal) {
  ASSERT_TRUE(compile("fun greet %a %b {\n  print %a %b\n}\ninit {\n  call native 42 ~x\n}\n"));
  // These are static because the body must be a lambda without captures so it can convert to a
  // plain function pointer.
  static HoScriptCommand* seen;
  static void* receiver;
  function("native")->nativeBody = [](void* r, HoScriptCommand* argument) {
    receiver = r;
    seen = argument;
  };
  context->runInitBlocks();
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(receiver, context);
  // Parameter 1 of the call command is the first argument, 42.
  EXPECT_EQ(context->resolveValue(&seen->parameters[1], false)->number, 42.0f);

  HoScriptCommand* declaration = function("greet")->definingCommand;
  // %b is set directly to 7. Neither call binds it, so both calls print 7.
  declaration->parameters[2].asVariable()->value->setNumber(7);
  EValue argument = EValue::makeText(HoApplication::intern("first"));
  function("greet")->callWithArgument(&argument);
  function("greet")->callWithArgument(nullptr);
  // A null argument leaves %a as none, which prints as ?.
  EXPECT_EQ(take(), (std::vector<std::string>{"first 7", "? 7"}));
  EXPECT_TRUE(declaration->parameters[1].asVariable()->value->isNone());  // given back
}

TEST_F(RuntimeTest, BusyWhileBlockingWorkIsPending) {
  ASSERT_TRUE(compile(std::string(kStart)
                          .append("fun fx {\n  t_after_fx 1 {\n    print f\n  }\n}\n"
                                  "fun waiting {\n  t_wait !s {\n    print w\n  }\n}\n"
                                  "task t {\n  init {\n    t_after 1 {\n    }\n  }\n}\n")
                          .c_str()));
  EXPECT_FALSE(context->isBusy());
  function("fx")->call(true, nullptr);
  // A t_after_fx closure does not make the context busy.
  EXPECT_FALSE(context->isBusy());
  start("A", 1.0f);
  // A plain t_after closure does make it busy, until the flush runs it.
  EXPECT_TRUE(context->isBusy());
  context->flushTimedClosures();
  take();
  EXPECT_FALSE(context->isBusy());
  function("waiting")->call(true, nullptr);
  EXPECT_TRUE(context->isBusy());
  // Deleting the closure removes it from waitClosures.
  delete context->waitClosures[0];
  ASSERT_EQ(context->waitClosures.count, 0);
  EXPECT_TRUE(context->isBusy());  // the signal is still marked awaited
  signal("s")->awaited = 0;
  EXPECT_FALSE(context->isBusy());
  // A closure only held by its task's pending list.
  context->runInitBlocks();
  ASSERT_EQ(task("t")->pendingClosures.count, 1);
  HoScriptClosure* pending = context->timedClosures[0];
  // Setting the count to 0 drops the closure from the list without deleting it, so only the task's
  // pending list still holds it.
  context->timedClosures.count = 0;
  EXPECT_TRUE(context->isBusy());
  // Deleting it also takes it out of the task's pending list, and the context becomes idle.
  delete pending;
  EXPECT_FALSE(context->isBusy());
}

TEST_F(RuntimeTest, ClosuresOfAnotherSceneLoseTheTasksOfADeletedScene) {
  // Another scene's context sharing the script state, as the contexts of one content do.
  auto other = std::make_unique<HoScriptContext>(nullptr, nullptr, context->state());
  HoScriptContext* otherContext = other.get();
  ASSERT_TRUE(compile(kStart));
  // A closure of this scene made while a task of the other scene is current, and one waiting for its signal.
  context->setCurrentTask(otherContext->getTask("away"));
  start("A", 0.01f);
  HoScriptClosure* waiting = new HoScriptClosure(context, nullptr, nullptr, nullptr, nullptr, false);
  waiting->awaitedSignal = otherContext->getSignal("s");
  context->waitClosures.add(waiting);
  context->setCurrentTask(nullptr);
  EXPECT_EQ(context->timedClosures[0]->task, otherContext->getTask("away"));
  // Destroying the other context clears the closure's task pointer, but the closure still runs
  // normally in tick 1.
  other.reset();
  EXPECT_EQ(context->timedClosures[0]->task, nullptr);
  tick();
  EXPECT_EQ(take(), std::vector<std::string>{"A 1"});
  EXPECT_EQ(context->waitClosures.count, 0);  // no signal left to wait for
}

}  // namespace

namespace {

TEST_F(RuntimeTest, DeletingAClosureListTakesEachClosureOutOfItsOtherHolders) {
  ASSERT_TRUE(compile(kStart));
  start("A", 0.05f);
  start("B", 0.05f);
  HoScriptTask* t = task("t");
  EArray<HoScriptClosure*, 0> list;
  for (int i = 0; i < 2; i++) {
    HoScriptClosure* closure = context->timedClosures[i];
    // Each closure is held three times: by the timed list, by the task's pending list and by the
    // local list.
    closure->task = t;
    t->pendingClosures.add(closure);
    list.add(closure);
  }
  // Deleting through the local list takes each closure out of its other holders as well, so
  // nothing is left to run later.
  list.deleteAll();
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(context->timedClosures.count, 0);
  EXPECT_EQ(t->pendingClosures.count, 0);
  tick(10);
  EXPECT_TRUE(take().empty());
}

}  // namespace

namespace {

TEST_F(RuntimeTest, ClosureHeldElsewhereOutlivesItsScene) {
  ASSERT_TRUE(compile(kStart));
  start("A", 0.05f);
  HoScriptClosure* held = context->timedClosures[0];
  // Setting the count to 0 drops the closure from the timed list without deleting it, so held is
  // its only owner.
  context->timedClosures.count = 0;  // held only by, say, an element's completion
  scene.reset();
  // The fixture's context pointer is cleared after the scene is released, so it is not used again.
  context = nullptr;
  held->run();  // detached: does nothing
  // Deleting the detached closure after its scene is gone prints nothing.
  delete held;
  EXPECT_TRUE(take().empty());
}

}  // namespace
