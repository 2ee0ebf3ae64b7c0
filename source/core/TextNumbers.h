// Number texts as the engine reads them: an optional '-', then every character up to the end or the
// first character whose signed 8-bit value is at most 32, each counted as a digit worth character - '0'.
// Nothing is validated and there is no exponent form.
#pragma once

int parseInt(const char* text);
// As parseInt; a '.' starts the fraction. Single precision.
float parseFloat(const char* text);
