// Reference loop for the video benchmark: every frame of a file decoded by FFmpeg's decoder alone (no queue,
// no worker, no colour conversion), so that the playback layer's overhead can be measured against it.
#pragma once

// The number of frames decoded, or -1 when the file cannot be decoded. `decoderThreads` as the manager's.
int hostPlainDecodeFrames(const char* path, int decoderThreads);
