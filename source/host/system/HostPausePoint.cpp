/*
 * Keeps one armed pause point in a mutex-guarded singleton. arm() parses a spec into a name, a
 * count and a detail text, and readEnvironment() arms from HO_PAUSE_AT once per process.
 * hostPausePoint() counts matching passes and blocks the thread on the Nth. anyArmed lets unarmed
 * passes return without taking the lock.
 */
#include "host/system/HostPausePoint.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host/system/HostClock.h"
#include "host/system/HostLog.h"

namespace {

struct Armed {
  std::mutex lock;
  std::string name;
  std::string detail;  // counted passes hold it in their detail
  long target = 0;
  long passes = 0;
  void (*reached)(const char*, void*) = nullptr;
  void* user = nullptr;
};

Armed& armed() {
  static Armed state;
  return state;
}

std::atomic<bool> anyArmed{false};
std::once_flag environmentRead;

bool arm(const char* spec, void (*reached)(const char*, void*), void* user) {
  Armed& state = armed();
  std::lock_guard<std::mutex> guard(state.lock);
  // The point is disarmed first, so passes skip the state while it is rewritten; a malformed spec
  // leaves it disarmed.
  anyArmed.store(false, std::memory_order_release);
  state.name.clear();
  state.detail.clear();
  state.passes = 0;
  state.reached = nullptr;
  state.user = nullptr;
  if (!spec || !*spec) return true;
  const char* at = std::strchr(spec, '@');
  // "save:3@part2" gives head "save:3", name "save", target 3 and detail "part2"; "save@", ":3"
  // and "@x" are refused.
  const std::string head = at ? std::string(spec, static_cast<size_t>(at - spec)) : std::string(spec);
  if (at && !at[1]) return false;
  const size_t colon = head.find(':');
  long target = 1;
  if (colon != std::string::npos) {
    const char* number = head.c_str() + colon + 1;
    char* end = nullptr;
    errno = 0;
    target = std::strtol(number, &end, 10);
    if (end == number || *end || errno != 0 || target < 1) return false;
  }
  if (colon == 0 || head.empty()) return false;
  state.name = head.substr(0, colon);
  state.detail = at ? at + 1 : "";
  state.target = target;
  state.reached = reached;
  state.user = user;
  anyArmed.store(true, std::memory_order_release);
  return true;
}

void readEnvironment() {
  // Both entry points read the environment first, so a later hostArmPausePoint replaces
  // HO_PAUSE_AT and is never overwritten by it.
  std::call_once(environmentRead, [] {
    const char* spec = std::getenv("HO_PAUSE_AT");
    if (spec && *spec && !arm(spec, nullptr, nullptr)) hostLog(HostLogLevel::Warning, "System: HO_PAUSE_AT '%s' is not NAME[:N], ignored", spec);
  });
}

}  // namespace

void hostPausePoint(const char* name, const char* detail) {
  readEnvironment();
  if (!anyArmed.load(std::memory_order_acquire) || !name) return;
  Armed& state = armed();
  void (*reached)(const char*, void*) = nullptr;
  void* user = nullptr;
  long pass = 0;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    // Only passes with the right name and detail are counted. After the target the count keeps
    // growing past it, so just the Nth pass pauses.
    if (state.name != name || (!state.detail.empty() && (!detail || !std::strstr(detail, state.detail.c_str()))) ||
        ++state.passes != state.target)
      return;
    pass = state.passes;
    reached = state.reached;
    user = state.user;
  }
  // The lock is already released before the endless sleep, so passes in other threads do not block
  // on it.
  hostLog(HostLogLevel::Information, "Paused at %s %ld: %s", name, pass, detail ? detail : "");
  if (reached) reached(detail ? detail : "", user);
  for (;;) hostSleepMs(1000);
}

bool hostArmPausePoint(const char* spec, void (*reached)(const char* detail, void* user), void* user) {
  readEnvironment();
  return arm(spec, reached, user);
}
