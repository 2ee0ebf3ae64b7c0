#include "host/system/HostSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/system/HostChildProcess.h"
#include "host/system/HostClock.h"
#include "host/system/HostLock.h"
#include "host/system/HostLog.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

TEST(HostSystem, CreatesFoldersOneOrAllLevels) {
  TempFolder root;
  std::string deep = root / "a/b/c";
  EXPECT_FALSE(hostCreateFolder(deep.c_str()));  // its parent is missing
  EXPECT_TRUE(hostCreateFolders(deep.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_TRUE(hostCreateFolder(deep.c_str()));  // existing is fine
  std::string slashed = root / "x\\y";
  EXPECT_TRUE(hostCreateFolders(slashed.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(root / "x/y"));
  std::ofstream(root / "file") << "x";
  EXPECT_FALSE(hostCreateFolder((root / "file").c_str()));  // a file is in the way
}

TEST(HostSystem, ReportsSystemUserAndCurrentFolder) {
  char text[260];
  ASSERT_TRUE(hostSystemDescription(text, sizeof text));
  EXPECT_EQ(std::string(text).rfind("Linux ", 0), 0u);
  ASSERT_TRUE(hostUserName(text, sizeof text));
  EXPECT_NE(text[0], 0);
  ASSERT_TRUE(hostCurrentFolder(text, sizeof text));
  EXPECT_EQ(std::string(text), std::filesystem::current_path().string());
  EXPECT_FALSE(hostCurrentFolder(text, 2));  // does not fit
}

namespace {

// In a forked child: claims the name, reports 'Y' when granted and 'N' when refused, then holds it until the
// parent ends the child.
int claimAndHold(void* user, HostChildProcess* self) {
  self->report(hostClaimInstance(static_cast<const std::string*>(user)->c_str()) ? 'Y' : 'N');
  for (;;) hostSleepMs(1000);
}

}  // namespace

TEST(HostSystem, InstanceNameIsHeldForTheProcess) {
  std::string name = "host-test-" + std::to_string(std::random_device{}());
  // Another process claims the name first (forked before this one claims anything, so it holds nothing of
  // this process's): while it runs, the name is refused here; once it has ended, the name is free.
  HostChildProcess holder;
  ASSERT_TRUE(holder.start(&claimAndHold, &name));
  char granted = 0;
  ASSERT_TRUE(holder.waitReport(&granted));
  EXPECT_EQ(granted, 'Y');
  EXPECT_FALSE(hostClaimInstance(name.c_str()));
  ASSERT_TRUE(holder.kill());
  EXPECT_TRUE(hostClaimInstance(name.c_str()));
  EXPECT_TRUE(hostClaimInstance(name.c_str()));  // held by this process already
}

TEST(HostLock, IsRecursiveAndExcludesOtherThreads) {
  HostLock lock;
  lock.enter();
  lock.enter();
  bool other = true;
  std::thread([&] { other = lock.tryEnter(); }).join();
  EXPECT_FALSE(other);
  lock.leave();
  lock.leave();
  std::thread([&] {
    other = lock.tryEnter();
    if (other) lock.leave();
  }).join();
  EXPECT_TRUE(other);
}

TEST(HostClock, IsMonotonicInMilliseconds) {
  double start = hostClockMs();
  hostSleepMs(15);
  double after = hostClockMs();
  EXPECT_GE(after - start, 14.5);
  EXPECT_LT(after - start, 5000);
  int hour, minute, second;
  hostLocalTime(&hour, &minute, &second);
  EXPECT_TRUE(hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second <= 60);
}

TEST(HostSystem, InstanceKeysDifferPerUserDataFolder) {
  ScopedEnv dataHome("XDG_DATA_HOME", "/tmp/ho-a");
  std::string a = hostInstanceKey("p-", "Game");
  EXPECT_EQ(a, hostInstanceKey("p-", "Game"));
  dataHome.set("/tmp/ho-b");
  std::string b = hostInstanceKey("p-", "Game");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind("p-", 0), 0u);
  EXPECT_EQ(a.substr(a.size() - 5), "-Game");
}

namespace {
std::vector<std::string> g_hostLines;
std::vector<HostLogLevel> g_hostLevels;
}  // namespace

// A thread's priority changes that thread alone; a raise the system refuses leaves it as it was and is
// logged once, however often it is asked for.
TEST(HostSystem, ThreadPriorityIsTheCallingThreadsAndARefusalIsLoggedOnce) {
  g_hostLines.clear();
  g_hostLevels.clear();
  hostSetLogSink([](HostLogLevel level, const char* line) {
    g_hostLines.push_back(line);
    g_hostLevels.push_back(level);
  });
  const int mine = hostThreadNiceness();
  std::thread([&] {
    EXPECT_TRUE(hostSetThreadPriority(HostThreadPriority::Lowest));
    EXPECT_EQ(hostThreadNiceness(), 19);
    const bool raised = hostSetThreadPriority(HostThreadPriority::Highest);
    const bool again = hostSetThreadPriority(HostThreadPriority::Highest);
    EXPECT_EQ(raised, again);
    if (raised) {
      EXPECT_EQ(hostThreadNiceness(), mine - 2 < -20 ? -20 : mine - 2);
      EXPECT_TRUE(g_hostLines.empty());
    } else {
      EXPECT_EQ(hostThreadNiceness(), 19);
      ASSERT_EQ(g_hostLines.size(), 1u);
      EXPECT_NE(g_hostLines[0].find("thread priority"), std::string::npos) << g_hostLines[0];
      EXPECT_EQ(g_hostLevels[0], HostLogLevel::Warning);
    }
  }).join();
  EXPECT_EQ(hostThreadNiceness(), mine);
  hostSetLogSink(nullptr);
}
