/*
 * Defines the display globals declared in HoDisplayState.h; each starts at zero.
 */
#include "core/HoDisplayState.h"

float screenWidth = 0;
float screenHeight = 0;
float halfScreenWidth = 0;
float halfScreenHeight = 0;
float screenOffsetX = 0;
float screenOffsetY = 0;
float wideScreenWidth = 0;
float fontScale = 0;
