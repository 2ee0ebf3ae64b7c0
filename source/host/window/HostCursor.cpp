#include "host/window/HostCursor.h"

#include <SDL.h>

HostCursor::~HostCursor() {
  if (m_cursor) SDL_FreeCursor(static_cast<SDL_Cursor*>(m_cursor));
}

bool HostCursor::apply() {
  if (!m_made) {
    m_made = true;
    if (SDL_WasInit(SDL_INIT_VIDEO) && !m_image.pixels.empty()) {
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(m_image.pixels.data(), m_image.width, m_image.height,
                                                                32, m_image.width * 4, SDL_PIXELFORMAT_ARGB8888);
      if (surface) {
        m_cursor = SDL_CreateColorCursor(surface, m_image.hotX, m_image.hotY);
        SDL_FreeSurface(surface);
      }
    }
  }
  if (!m_cursor) return false;
  SDL_SetCursor(static_cast<SDL_Cursor*>(m_cursor));
  return true;
}
