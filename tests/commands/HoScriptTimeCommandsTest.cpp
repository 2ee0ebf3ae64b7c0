// Animation, signal and wait commands through compiled scripts and logic ticks: the waiting work each
// command counts, timeline plays and their completions, Bézier keys against the curve's formula, the
// reported checks, fades of nothing, signals and waits across ticks, and timeline cues.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SceneObjects/ESceneElementProperty.h"
#include "SceneObjects/EScriptEvent.h"
#include "support/HoScriptRunSupport.h"

namespace {

// Gives NaN for anything that is not a number, so a float check against an unset variable fails
// instead of quietly comparing against zero.
float num(const EValue& value) { return value.kind == EValueKind::Number ? value.number : NAN; }

using TimeCommands = ScriptRunTest;

// Each case runs one command as its own init script and compares against the counts left by that
// command alone. The three-member group shows the per-element cost: plain animate and fadeout on
// it add 3 to busyCount, while the _fx forms add nothing to busyCount. A start of 0.004 counts
// like a start of 0.
TEST_F(TimeCommands, WaitingWorkCountedWhenEachCommandIsIssued) {
  placed("e");
  ESceneGroup* group = addGroup("three");
  // The group's three placed members are what $$three reaches in the script lines.
  for (const char* name : {"m1", "m2", "m3"}) group->members.add(placed(name));
  const struct {
    const char* line;
    int busy;    // added to the busy count by the command
    int queued;  // timed closures it queued
  } cases[] = {
      {"animate $e 0 2 1 { add $n 1 }", 0, 0},
      {"animate $e 1 3 1 { add $n 1 }", 1, 0},
      {"animate $e 0.004 3 1 { add $n 1 }", 0, 0},
      {"animate_fx $e 1 3 1 { add $n 1 }", 0, 0},
      {"animate $$three 1 3 1 { add $n 1 }", 3, 0},
      {"after_animate $nothing { add $n 1 }", 1, 0},
      {"after_animate_fx $e { add $n 1 }", 0, 0},
      {"after 0.5 { add $n 1 }", 1, 1},
      {"after 0.5 { }", 1, 0},  // an empty block outside a task queues nothing
      {"after_fx 0.5 { add $n 1 }", 0, 1},
      {"fadein $e 1 { add $n 1 }", 1, 0},
      {"fadeout $$three 1 { add $n 1 }", 3, 0},
      // A new fade with another completion ends the running one: its completion is queued.
      {"fadein_fx $$three 1 { add $n 1 }", 0, 3},
      {"invert $nothing 1 { add $n 1 }", 1, 0},
      {"invert $$three 1 { add $n 1 }", 1, 3},
      {"beizer_animate $e 1 1 { add $n 1 }", 0, 0},
  };
  for (const auto& c : cases) {
    HoScriptState* state = context->state();
    // busyCount is reset per case, but timedClosures is not, so the queued count is measured as a
    // difference from the count taken just before the run.
    state->busyCount = 0;
    const int before = context->timedClosures.count;
    runInit(std::string(c.line) + "\n");
    EXPECT_EQ(state->busyCount, c.busy) << c.line;
    EXPECT_EQ(context->timedClosures.count - before, c.queued) << c.line;
  }
}

// All three blocks target an element that does not exist. The fade and animate blocks run during
// init itself, while invert leaves its block unrun, and the table above shows it adds 1 to
// busyCount instead.
TEST_F(TimeCommands, BlocksOfNothingRunAtOnceForFadesButNotForInvert) {
  runInit("fadeout $nothing 1 { set $faded 1 }\ninvert $nothing 1 { set $inverted 1 }\n"
          "animate $nothing 1 2 1 { set $played 1 }\n");
  EXPECT_FLOAT_EQ(num(*variable("$faded")), 1);
  EXPECT_TRUE(variable("$inverted")->isNone());
  EXPECT_FLOAT_EQ(num(*variable("$played")), 1);
}

// A duration of 0.05 becomes five steps, stored as fromTime 0 and toTime -5. ##tick lets the
// completion record which tick it ran in.
TEST_F(TimeCommands, APlayHandsItsCompletionOverWhenItEnds) {
  ESceneElement* e = placed("e");
  runInit("animate $e 0 0.05 1 { set $done ##tick }\n");
  EXPECT_EQ(e->fromTime, 0);
  EXPECT_EQ(e->toTime, -5);
  EXPECT_EQ(e->changed, 1);
  // Four ticks are not enough for the play to end, so the completion has not run yet.
  tickScene(4);
  EXPECT_TRUE(variable("$done")->isNone());
  tickScene(3);
  // The play ends in its fifth step; the completion runs in the next tick's timed pass.
  EXPECT_FLOAT_EQ(num(*variable("$done")), 6);
}

// With $line and a duration of 1, the command makes 101 keys per axis at times -100 to 0. For i =
// 25, t = 0.75, so x is 75 and y is 37.5.
TEST_F(TimeCommands, BezierKeysFollowTheCurveOfAllControlPoints) {
  ESceneElement* e = placed("e");
  // Two points: a straight line; three points: one quadratic curve.
  runInit("set $line[0] 0\nset $line[1] 0\nset $line[2] 100\nset $line[3] 50\n"
          "set $curve[0] 0\nset $curve[1] 0\nset $curve[2] 100\nset $curve[3] 0\nset $curve[4] 100\n"
          "set $curve[5] 100\nbeizer_animate $e $line 1 { }\n");
  // One track drives the element's x and the other drives its y.
  ASSERT_EQ(scene->tracks.count, 2);
  ESceneElementProperty* x = scene->tracks[0];
  ESceneElementProperty* y = scene->tracks[1];
  ASSERT_EQ(x->count, 101);
  EXPECT_EQ(x->times[0], -100);
  EXPECT_EQ(x->times[100], 0);
  EXPECT_EQ(x->target, &e->x);
  EXPECT_EQ(y->target, &e->y);
  // Key i is at time -100 + i with t = 1 - i / 100: the first point at time 0, the last at -100.
  for (int i : {0, 25, 50, 100}) {
    const double t = 1.0 - i / 100.0;
    EXPECT_NEAR(x->values[i], 100 * t, 1e-3) << i;
    EXPECT_NEAR(y->values[i], 50 * t, 1e-3) << i;
  }
  EXPECT_EQ(e->lastKeyTime, 0);
  EXPECT_EQ(e->fromTime, 0);
  EXPECT_EQ(e->toTime, -100);

  // A second command adds tracks 2 and 3 after the first two. With a duration of 0.5 it makes 51
  // keys. For i = 25, t = 0.5, which gives x = 2·0.5·0.5·100 + 0.25·100 = 75 and y = 25.
  runInit("beizer_animate $e $curve 0.5 { }\n");
  ASSERT_EQ(scene->tracks.count, 4);
  x = scene->tracks[2];
  y = scene->tracks[3];
  ASSERT_EQ(x->count, 51);
  for (int i : {0, 10, 25, 50}) {
    const double t = 1.0 - i / 50.0;
    const double bx = 2 * t * (1 - t) * 100 + t * t * 100, by = t * t * 100;
    EXPECT_NEAR(x->values[i], bx, 1e-3) << i;
    EXPECT_NEAR(y->values[i], by, 1e-3) << i;
  }
}

// The cases check, in turn, the element, that the points are an array, the array's length (five is
// odd and two is too short), and a duration under one hundredth. Each line has to give exactly its
// own report.
TEST_F(TimeCommands, BezierChecksReportInTheirOrder) {
  placed("e");
  runInit("set $five[0] 1\nset $five[1] 1\nset $five[2] 1\nset $five[3] 1\nset $five[4] 1\n"
          "set $two[0] 1\nset $two[1] 2\nset $four[0] 1\nset $four[1] 2\nset $four[2] 3\nset $four[3] 4\n");
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"beizer_animate $nothing $four 1 { }", "Prvi parametar mora biti element koji ce se animirat"},
      {"beizer_animate $e 5 1 { }", "Drugi parametar mora biti niz sa x i y koordinatama!"},
      {"beizer_animate $e $five 1 { }", "Drugi parametar mora biti niz najmanje duzine 4 tj. dvije tacke: [x,y,x,y]"},
      {"beizer_animate $e $two 1 { }", "Drugi parametar mora biti niz najmanje duzine 4 tj. dvije tacke: [x,y,x,y]"},
      {"beizer_animate $e $four 0.005 { }",
       "Treci parametar mora biti duzina animacije u sekundama, ne manji od 1 stotinke"},
  };
  for (const auto& c : cases) EXPECT_TRUE(reportsOnce(c.line, c.message));
  // None of the refused commands left a track behind.
  EXPECT_EQ(scene->tracks.count, 0);
}

TEST_F(TimeCommands, SignalsFireInTheTickTheirDelayEndsAndWaitsRunThen) {
  ASSERT_TRUE(compile("init {\n"
                      "  wait !late { set $late ##tick }\n"
                      "  wait !now { set $now ##tick }\n"
                      "  wait !tiny { set $tiny ##tick }\n"
                      "  wait !kept { set $kept ##tick }\n"
                      "  wait !cancelled { set $cancelled ##tick }\n"
                      "  signal !late 0.03\n"
                      "  signal !now\n"
                      "  signal !tiny 0.004\n"
                      "  signal !kept 0\n"
                      "  abort !kept\n"
                      "  signal !cancelled 0.02\n"
                      "  abort !cancelled\n"
                      "}\n"));
  context->runInitBlocks();
  // The pending waits and delayed signals keep the context busy once init has run.
  EXPECT_TRUE(context->isBusy());
  tick(5);
  EXPECT_FLOAT_EQ(num(*variable("$now")), 1);
  EXPECT_FLOAT_EQ(num(*variable("$tiny")), 1);
  EXPECT_FLOAT_EQ(num(*variable("$kept")), 1);  // an abort does not stop a raise already made
  EXPECT_FLOAT_EQ(num(*variable("$late")), 3);
  EXPECT_TRUE(variable("$cancelled")->isNone());
}

// The after block runs in tick 2. It raises !go and only then registers the wait, and the wait
// still runs in tick 2.
TEST_F(TimeCommands, AWaitOnASignalRaisedEarlierInTheTickRunsInThatTicksWaitPass) {
  ASSERT_TRUE(compile("init {\n  after 0.02 { signal !go\n  wait !go { set $went ##tick } }\n}\n"));
  context->runInitBlocks();
  tick(3);
  EXPECT_FLOAT_EQ(num(*variable("$went")), 2);
}

// Issuing a cue again for the same signal and element moves it (0.1 becomes tick 10) instead of
// adding a second one. Issuing it with no time removes it and leaves the other cue in place.
TEST_F(TimeCommands, CuesAreSetMovedAndRemoved) {
  ESceneElement* e = placed("e");
  runInit("event !cue $e 0.05\n");
  ASSERT_EQ(e->events.count, 1);
  EXPECT_EQ(e->events[0]->tick, 5);
  runInit("event !cue $e 0.1\nevent !other $e 0\n");
  ASSERT_EQ(e->events.count, 2);
  EXPECT_EQ(e->events[0]->tick, 10);
  EXPECT_EQ(e->events[1]->tick, 0);
  HoScriptSignal* other = e->events[1]->signal;
  ASSERT_NE(other, nullptr);
  EXPECT_NE(e->events[0]->signal, other);
  runInit("event !cue $e\n");
  ASSERT_EQ(e->events.count, 1);
  EXPECT_EQ(e->events[0]->signal, other);
}

}  // namespace
