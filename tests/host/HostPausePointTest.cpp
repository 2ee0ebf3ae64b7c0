// Test pause points: the armed pass of a point (counting every pass, or those whose detail holds a text)
// logs its line, calls the arming's callback with the detail and stops that thread for good; the passes
// before it, and other points, go on; a malformed setting arms nothing.
#include "host/system/HostPausePoint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/system/HostChildProcess.h"
#include "host/system/HostLog.h"

namespace {

HostChildProcess* reporter = nullptr;

// The pause line is information, not a problem.
void reportLine(HostLogLevel level, const char* line) {
  if (std::strstr(line, "Paused at spot 3: the third")) reporter->report(level == HostLogLevel::Information ? 'L' : 'l');
}

void reportReached(const char* detail, void*) { reporter->report(std::strcmp(detail, "the third") == 0 ? 'R' : 'x'); }

// Armed "spot:3" (every pass of "spot" counts) or "spot:3@third" (only those whose detail holds "third").
int passSpots(void* user, HostChildProcess* self) {
  const bool filtered = user != nullptr;
  reporter = self;
  hostSetLogSink(&reportLine);
  if (!hostArmPausePoint(filtered ? "spot:3@third" : "spot:3", &reportReached, nullptr)) return 3;
  hostPausePoint("spot", filtered ? "a third" : "the first");
  hostPausePoint("other", "the third");
  hostPausePoint("spot", filtered ? "one third" : "the second");
  if (filtered) hostPausePoint("spot", "not counted");
  self->report('2');
  hostPausePoint("spot", "the third");
  self->report('!');  // never: the thread stays at the pause
  return 0;
}

}  // namespace

TEST(HostPausePoint, TheArmedPassStopsTheThreadForGood) {
  for (bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "counting the passes whose detail holds the text" : "counting every pass");
    HostChildProcess child;
    ASSERT_TRUE(child.start(&passSpots, filtered ? &child : nullptr));
    std::string reports;
    char byte = 0;
    while (reports.size() < 3 && child.waitReport(&byte)) reports += byte;
    EXPECT_EQ(reports, "2LR");
    EXPECT_EQ(child.wait(nullptr, 300), -2) << "still at the pause";
    EXPECT_TRUE(child.kill()) << "running until the kill";
  }
}

TEST(HostPausePoint, MalformedSettingsArmNothing) {
  for (const char* bad : {"spot:0", "spot:x", "spot:2x", ":3", "spot:", "spot:-1", "spot@", "@here", ":2@here"})
    EXPECT_FALSE(hostArmPausePoint(bad)) << bad;
  for (const char* good : {"spot", "spot:2", "set-file:12", "spot@here", "spot:2@a/b.sav"})
    EXPECT_TRUE(hostArmPausePoint(good)) << good;
  // Disarmed: a pass of the point armed last returns.
  EXPECT_TRUE(hostArmPausePoint(nullptr));
  for (int i = 0; i < 20; i++) hostPausePoint("set-file", "");
}
