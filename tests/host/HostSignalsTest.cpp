// SIGTERM and SIGINT, in a child process that installs the handlers: the first signal is a request that
// the frame loop takes, after which the process goes on; a request nobody takes ends the process by that
// signal once the grace time is over; a second signal ends it at once, even after the first was taken.
#include "host/system/HostSignals.h"

#include <gtest/gtest.h>

#include <csignal>

#include "host/system/HostChildProcess.h"
#include "host/system/HostClock.h"

namespace {

struct Case {
  int first;   // the signal the child sends itself
  bool taken;  // whether it takes the request
  int grace;   // seconds
  int second;  // the signal the parent sends once the child reported (0: none)
  int endedBy; // the signal that ends the child (0: it exits normally)
};

int child(void* user, HostChildProcess* self) {
  const Case* c = static_cast<const Case*>(user);
  hostHandleTerminationSignals(c->grace);
  if (hostTakeTerminationRequest() != 0) return 10;  // nothing asked yet
  raise(c->first);
  // The handler returned: the process goes on after the first signal.
  if (c->taken) {
    if (hostTakeTerminationRequest() != c->first) return 11;
    if (hostTakeTerminationRequest() != 0) return 12;  // taken once
  }
  self->report('r');
  // Past the grace time: a request that was taken no longer ends the process.
  hostSleepMs(c->grace * 1000 + 1500);
  self->report('a');
  if (c->second != 0) {
    for (;;) hostSleepMs(1000);
  }
  return 0;
}

}  // namespace

TEST(HostSignals, TheFirstSignalAsksTheSecondOrTheGraceTimeEnds) {
  const Case cases[] = {
      // Taken in time: the program closes by itself.
      {SIGTERM, true, 1, 0, 0},
      {SIGINT, true, 1, 0, 0},
      // Not taken: ended by the signal once the grace time is over.
      {SIGTERM, false, 1, 0, SIGTERM},
      {SIGINT, false, 1, 0, SIGINT},
      // Taken, and then a second signal: ended by it at once.
      {SIGTERM, true, 1, SIGINT, SIGINT},
      {SIGINT, true, 1, SIGTERM, SIGTERM},
  };
  // The children run side by side: each sleeps past its grace time.
  HostChildProcess processes[sizeof cases / sizeof cases[0]];
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
    ASSERT_TRUE(processes[i].start(&child, const_cast<Case*>(&cases[i])));
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const Case& c = cases[i];
    HostChildProcess& process = processes[i];
    SCOPED_TRACE(testing::Message() << "first " << c.first << (c.taken ? " taken" : " not taken") << ", second "
                                    << c.second);
    char byte = 0;
    ASSERT_TRUE(process.waitReport(&byte)) << "the child went on after the first signal";
    EXPECT_EQ(byte, 'r');
    const bool lasts = process.waitReport(&byte);
    EXPECT_EQ(lasts, c.taken) << "the child outlives the grace time only when it took the request";
    if (c.second != 0) process.signal(c.second);
    int endedBy = 0;
    const int status = process.wait(&endedBy, 20000);
    if (status == -2) process.kill();
    ASSERT_NE(status, -2) << "the child did not end";
    EXPECT_EQ(status, c.endedBy == 0 ? 0 : -1);
    EXPECT_EQ(endedBy, c.endedBy);
  }
}
