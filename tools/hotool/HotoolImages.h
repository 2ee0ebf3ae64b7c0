// Image helpers shared by the toolkit's commands.
#pragma once

#include <string>

class KPixelImage;

// Swaps the red and blue bytes of every pixel word: the encoders of pictures without alpha (and all but PNG)
// read red from bits 0-7.
void swapRedBlue(KPixelImage* image);
// Encodes the picture as image type `type` (see imageTypeOfPath) into the file; false with a message
// "hotool COMMAND: ..." when it cannot.
bool writeImageFile(KPixelImage* image, int type, const std::string& path, const char* command);
