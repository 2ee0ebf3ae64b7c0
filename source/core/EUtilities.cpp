#include "core/EUtilities.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <stdexcept>

#include "core/HoDisplayState.h"
#include "platform/KGame.h"

float randomUnit() { return (float)(uint32_t)randomNumber() * (1.0f / 4294967296.0f); }

bool isPointOnScreen(float x, float y) {
  return x >= screenOffsetX && x < screenOffsetX + screenWidth && y >= screenOffsetY &&
         y < screenOffsetY + screenHeight;
}

namespace {

// The locale of the user's environment; the classic one when the environment names none that exists.
const std::locale& userLocale() {
  static const std::locale locale = [] {
    // The library reports an unknown locale name only by throwing.
    try {
      return std::locale("");
    } catch (const std::runtime_error&) {
      return std::locale::classic();
    }
  }();
  return locale;
}

}  // namespace

std::string formatLocalNumber(float value) { return formatLocalNumber(value, userLocale()); }

std::string formatLocalNumber(float value, const std::locale& locale) {
  std::ostringstream text;
  text.imbue(locale);
  text.setf(std::ios::fixed, std::ios::floatfield);
  text.precision(value != std::trunc(value) ? 2 : 0);
  text << value;
  return text.str();
}
