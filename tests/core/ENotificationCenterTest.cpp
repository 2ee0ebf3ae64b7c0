/*
 * Tests the notification center's two delivery paths: integer keys that run plain callbacks,
 * newest registered first, and names that reach handler objects of registered listeners in the
 * order the listeners were added. Handlers are passed in by new and the center deletes them when a
 * listener is removed, when a handler is replaced under the same name, or when the center ends;
 * LoggingHandler counts these deletions through a caller's counter. Every delivery is appended to
 * one shared log, which the fixture clears before each test.
 */
#include "core/ENotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ENotification.h"
#include "core/NotificationListner.h"

namespace {

// Shared by every handler and callback; cleared in SetUp so each test sees only its own
// deliveries.
std::vector<std::string> g_log;

class LoggingHandler : public ENotificationHandler {
 public:
  // With a null counter the destructor counts nothing.
  LoggingHandler(std::string tag, int* deleted = nullptr) : label(std::move(tag)), deletions(deleted) {}
  ~LoggingHandler() override {
    if (deletions) (*deletions)++;
  }
  // Logs "label:name", so the log shows both who heard and what was posted.
  void onNotification(ENotification* notification) override { g_log.push_back(label + ":" + notification->getName()); }
  std::string label;
  int* deletions;
};

// The callbacks ignore both arguments; the tests pass null for each.
void firstCallback(HoGame*, HoApplication*) { g_log.push_back("first"); }
void secondCallback(HoGame*, HoApplication*) { g_log.push_back("second"); }
void otherCallback(HoGame*, HoApplication*) { g_log.push_back("other"); }

class ENotificationCenterTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
};

TEST_F(ENotificationCenterTest, KeyedCallbacksRunNewestFirst) {
  ENotificationCenter center;
  // Posting a key with no callbacks does nothing.
  center.postKey(5, nullptr, nullptr);
  EXPECT_TRUE(g_log.empty());
  center.addKeyCallback(7, firstCallback);
  center.addKeyCallback(7, secondCallback);
  center.addKeyCallback(3, otherCallback);
  center.postKey(7, nullptr, nullptr);
  // Registered first, then second, yet second runs first.
  EXPECT_EQ(g_log, (std::vector<std::string>{"second", "first"}));
  // One list per key registered, 7 and 3; posting 5 earlier made none.
  EXPECT_EQ(center.keyedLists.count, 2);
  g_log.clear();
  center.postKey(5, nullptr, nullptr);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(ENotificationCenterTest, NamedNotificationsReachTheirListenersInOrder) {
  ENotificationCenter center;
  center.postNotificationName("data_se_content_loaded");
  EXPECT_TRUE(g_log.empty());
  // Posting a name nobody listens for leaves no name entry and no listener behind.
  EXPECT_TRUE(center.nameMap.empty());
  EXPECT_EQ(center.listeners.count, 0);

  NotificationListner a, b;
  center.addListener(&a, "data_se_content_loaded", new LoggingHandler("a"));
  center.addListener(&b, "data_se_content_loaded", new LoggingHandler("b"));
  // b listens to two names, with a separate handler for each.
  center.addListener(&b, "other", new LoggingHandler("b"));
  center.postNotificationName("data_se_content_loaded");
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:data_se_content_loaded", "b:data_se_content_loaded"}));
  g_log.clear();
  ENotification other("other");
  // Extra user data does not change who receives the notification; delivery goes by name alone.
  other.userInfo()["k"] = "v";
  center.postNotification(&other);
  EXPECT_EQ(g_log, (std::vector<std::string>{"b:other"}));
  // Both listeners are removed, deleting their handlers, before a and b go out of scope.
  center.removeListener(&a);
  center.removeListener(&b);
}

TEST_F(ENotificationCenterTest, RemovingAListenerDeletesItsHandlers) {
  int deleted = 0;
  ENotificationCenter center;
  NotificationListner a, b;
  center.addListener(&a, "one", new LoggingHandler("a", &deleted));
  center.addListener(&a, "two", new LoggingHandler("a", &deleted));
  center.addListener(&b, "one", new LoggingHandler("b", &deleted));
  center.removeListener(&a);
  // Both of a's handlers are deleted; b's stays.
  EXPECT_EQ(deleted, 2);
  EXPECT_TRUE(a.handlers.empty());
  EXPECT_EQ(center.listeners.count, 1);
  center.postNotificationName("one");
  center.postNotificationName("two");
  EXPECT_EQ(g_log, (std::vector<std::string>{"b:one"}));
  // Replacing a handler deletes the old one.
  center.addListener(&b, "one", new LoggingHandler("b2", &deleted));
  // 3: the earlier b handler for "one" is deleted as the new one takes its place.
  EXPECT_EQ(deleted, 3);
  center.removeListener(&b);
  EXPECT_EQ(deleted, 4);
}

TEST_F(ENotificationCenterTest, DestructionReleasesListenersAndKeyedLists) {
  int deleted = 0;
  NotificationListner a;
  {
    ENotificationCenter center;
    center.addListener(&a, "one", new LoggingHandler("a", &deleted));
    center.addKeyCallback(1, firstCallback);
  }
  // The center's end deleted a's handler and emptied a's record of handlers, though a outlives the
  // center.
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(a.handlers.empty());
}

TEST_F(ENotificationCenterTest, HeapInstanceIsMadeAgainAfterItsEnd) {
  // The same object is returned until destroyInstance ends it.
  ENotificationCenter* first = ENotificationCenter::instance();
  EXPECT_EQ(ENotificationCenter::instance(), first);
  first->addKeyCallback(6, firstCallback);
  ENotificationCenter::destroyInstance();
  ENotificationCenter* second = ENotificationCenter::instance();
  second->postKey(6, nullptr, nullptr);
  // The key 6 callback ended with the first instance; the new one starts with none.
  EXPECT_TRUE(g_log.empty());
  ENotificationCenter::destroyInstance();
  // Repeated calls to gameCenter return the same object.
  EXPECT_EQ(ENotificationCenter::gameCenter(), ENotificationCenter::gameCenter());
}

}  // namespace
