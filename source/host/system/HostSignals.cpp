#include "host/system/HostSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the handlers use atomics");

std::atomic<int> received{0};  // the first signal
std::atomic<int> waiting{0};   // its request, until taken
std::atomic<int> grace{3};

void say(const char* text) {
  // write() is safe in a handler; nothing is done when it fails.
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// Ends the process killed by `sig`: its default action, unblocked, raised.
[[noreturn]] void endBy(int sig) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void onTermination(int sig) {
  int none = 0;
  if (!received.compare_exchange_strong(none, sig)) {
    say("A second signal to end: ended at once\n");
    endBy(sig);
  }
  // The timer first: once the request can be taken, taking it stops the timer.
  alarm(static_cast<unsigned>(grace.load()));
  waiting.store(sig);
}

void onGraceOver(int) {
  const int sig = received.load();
  if (sig == 0) return;
  say("Not closed within the grace time after the signal to end: ended at once\n");
  endBy(sig);
}

void install(int sig, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void hostHandleTerminationSignals(int graceSeconds) {
  grace.store(graceSeconds > 0 ? graceSeconds : 1);
  install(SIGALRM, &onGraceOver);
  install(SIGTERM, &onTermination);
  install(SIGINT, &onTermination);
}

int hostTakeTerminationRequest() {
  if (waiting.load(std::memory_order_relaxed) == 0) return 0;
  const int sig = waiting.exchange(0);
  if (sig != 0) alarm(0);
  return sig;
}
