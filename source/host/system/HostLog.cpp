/*
 * Formats a log line and hands it to the installed sink, or to standard error when none is set.
 */
#include "host/system/HostLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

std::atomic<HostLogSink> g_sink{nullptr};

}  // namespace

void hostSetLogSink(HostLogSink sink) { g_sink.store(sink, std::memory_order_release); }

void hostLog(HostLogLevel level, const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  // Lines longer than 1023 characters are cut off.
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (HostLogSink sink = g_sink.load(std::memory_order_acquire))
    sink(level, line);
  else
    std::fprintf(stderr, "%s\n", line);
}
