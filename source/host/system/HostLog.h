// Log lines of the host layer. They reach the engine's log through the sink the platform layer installs;
// until one is installed they go to standard error.
#pragma once

#include <cstdint>

// What a line reports: a problem (error or warning) or information.
enum class HostLogLevel : uint8_t { Error, Warning, Information };
using HostLogSink = void (*)(HostLogLevel level, const char* line);

void hostSetLogSink(HostLogSink sink);
void hostLog(HostLogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
