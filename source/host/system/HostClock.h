// Monotonic clock, local time of day and thread pauses.
#pragma once

// Milliseconds on the monotonic clock since an arbitrary fixed point.
double hostClockMs();

// Seconds since 1970 (wall clock).
long long hostWallClockSeconds();

// The local hour (0-23), minute and second of now.
void hostLocalTime(int* hour, int* minute, int* second);

// Processor time the calling thread has used, in milliseconds (its own work, not the threads it started).
double hostThreadCpuMs();

void hostSleepMs(int milliseconds);
void hostYieldThread();
