// Log lines of the host layer. They reach the engine's log through the sink the platform layer installs;
// until one is installed they go to standard error.
#pragma once

using HostLogSink = void (*)(const char* line);

void hostSetLogSink(HostLogSink sink);
void hostLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
