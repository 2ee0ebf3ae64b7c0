// Message boxes can be turned off for a program that checks game data without a player to answer them:
// their texts are then only logged.
#pragma once

void setMessageBoxesOff(bool off);
