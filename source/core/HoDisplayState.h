// The display state set by the display set-up and read by every drawing and hit-testing part.
#pragma once

extern float screenWidth;
extern float screenHeight;
extern float halfScreenWidth;
extern float halfScreenHeight;
extern float screenOffsetX;
extern float screenOffsetY;
extern float wideScreenWidth;
extern float fontScale;
