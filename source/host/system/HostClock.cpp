/*
 * Thin wrappers over clock_gettime, time and localtime_r, and over std::this_thread sleeps and
 * yields.
 */
#include "host/system/HostClock.h"

#include <time.h>

#include <chrono>
#include <thread>

double hostClockMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds and nanoseconds are joined in milliseconds: 2 s and 500000000 ns give 2500.0.
  return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1000000.0;
}

double hostThreadCpuMs() {
  struct timespec used;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return (double)used.tv_sec * 1000.0 + (double)used.tv_nsec / 1000000.0;
}

long long hostWallClockSeconds() { return (long long)time(nullptr); }

void hostLocalTime(int* hour, int* minute, int* second) {
  time_t now = time(nullptr);
  struct tm local;
  // When the local time cannot be computed, all three outputs are 0.
  if (!localtime_r(&now, &local)) {
    *hour = *minute = *second = 0;
    return;
  }
  *hour = local.tm_hour;
  *minute = local.tm_min;
  *second = local.tm_sec;
}

void hostSleepMs(int milliseconds) {
  // A zero or negative duration returns at once without sleeping.
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void hostYieldThread() { std::this_thread::yield(); }
