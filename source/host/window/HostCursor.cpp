/*
 * Turns the stored ARGB picture into an SDL colour cursor on the first apply, makes it current on
 * each apply, and frees it when the object is destroyed.
 */
#include "host/window/HostCursor.h"

#include "host/system/HostSdl.h"

HostCursor::~HostCursor() {
  if (m_cursor) hostSdl()->FreeCursor(static_cast<SDL_Cursor*>(m_cursor));
}

bool HostCursor::apply() {
  // Set before trying, so a cursor that could not be made (no video, empty picture, failed
  // surface) is never retried and apply keeps returning false.
  if (!m_made) {
    m_made = true;
    const HostSdl* sdl = hostSdl();
    if (sdl && sdl->WasInit(SDL_INIT_VIDEO) && !m_image.pixels.empty()) {
      SDL_Surface* surface = sdl->CreateRGBSurfaceWithFormatFrom(m_image.pixels.data(), m_image.width, m_image.height,
                                                                  32, m_image.width * 4, SDL_PIXELFORMAT_ARGB8888);
      if (surface) {
        m_cursor = sdl->CreateColorCursor(surface, m_image.hotX, m_image.hotY);
        sdl->FreeSurface(surface);
      }
    }
  }
  if (!m_cursor) return false;
  hostSdl()->SetCursor(static_cast<SDL_Cursor*>(m_cursor));
  return true;
}
