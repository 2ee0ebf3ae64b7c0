// A game folder loaded by a command as the game loads it, without a window, sound or drawing.
#pragma once

#include <string>

// Makes `folder` the current and the data folder, mounts it and turns message boxes off; false with the
// reason when it cannot be entered.
bool enterGameFolder(const std::string& folder, std::string* reason);
// Wires the program's services (scene classes, commands, contents) for a game that draws nothing: pictures
// are not decoded, no window opens.
void prepareHeadlessGame();
