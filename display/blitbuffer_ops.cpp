// The operations of an open blitting buffer: lock and unlock, showing, scale, offset, clearing
// and window alignment.
#include "display/blitbuffer_internal.h"

namespace {

// Moves pixels between caller, buffer and screen. LockBlitBuffer hands out a pointer and pitch for
// the primary, a surface or the DIB, and UnlockBlitBuffer takes them back and shows an overlay.
// BlitToScreen then copies off-screen and DIB pictures, or paints the colour key through which an
// overlay is seen. SetBlitOffset and SetBlitScale keep the position and shown size that these
// steps use, so the offset must be set again when the window moves. A failed lock must not be
// followed by an unlock.
void ShowCursorAgain(BlitBuffer* b) {
  while (b->cursorHides > 0) {
    ShowCursor(TRUE);
    b->cursorHides--;
  }
}

// A rectangle of buffer pixels at the shown size, on screen (or in the client area).
RECT Scaled(const BlitBuffer* b, const RECT& r, int32_t originX, int32_t originY) {
  RECT s;
  // Edges are scaled, not widths, so neighbouring rectangles still meet. At 320 shown as 480, 10
  // to 20 becomes 15 to 30 and 20 to 30 becomes 30 to 45. The product is formed in 64 bits so that
  // it can't overflow.
  s.left = (LONG)((int64_t)r.left * b->shownWidth / b->width) + originX;
  s.right = (LONG)((int64_t)r.right * b->shownWidth / b->width) + originX;
  s.top = (LONG)((int64_t)r.top * b->shownHeight / b->height) + originY;
  s.bottom = (LONG)((int64_t)r.bottom * b->shownHeight / b->height) + originY;
  return s;
}

}  // namespace

void UpdateOverlay(BlitBuffer* b, bool show) {
  if (!b->overlay || !b->surface || !g_display.primary) return;
  RECT source = {0, 0, (LONG)b->width, (LONG)b->height};
  RECT dest = {b->videoX, b->videoY, b->videoX + (LONG)b->shownWidth, b->videoY + (LONG)b->shownHeight};
  bool visible = IsWindowVisible(b->window) != 0;
  if (visible) {
    // Clip to the screen; the source shrinks by the clipped amount, in buffer pixels.
    const LONG sw = (LONG)g_display.screenWidth, sh = (LONG)g_display.screenHeight;
    if (dest.left < 0) {
      // With 320 pixels shown at 640, an overlay 100 pixels off the left edge loses 100 * 320 /
      // 640 = 50 source columns, which keeps the scale of the rest.
      source.left += (LONG)((int64_t)-dest.left * b->width / b->shownWidth);
      dest.left = 0;
    }
    if (dest.top < 0) {
      source.top += (LONG)((int64_t)-dest.top * b->height / b->shownHeight);
      dest.top = 0;
    }
    if (dest.right > sw) {
      source.right -= (LONG)((int64_t)(dest.right - sw) * b->width / b->shownWidth);
      dest.right = sw;
    }
    if (dest.bottom > sh) {
      source.bottom -= (LONG)((int64_t)(dest.bottom - sh) * b->height / b->shownHeight);
      dest.bottom = sh;
    }
    // An overlay wholly off the screen has an empty or reversed rectangle by now and is hidden
    // below.
    visible = source.right > source.left && source.bottom > source.top && dest.right > dest.left &&
              dest.bottom > dest.top;
  }
  if (visible) {
    DDOVERLAYFX fx = {};
    fx.dwSize = sizeof fx;
    // Low and high are equal, so the overlay appears only where the primary has exactly the colour
    // that BlitToScreen fills in.
    fx.dckDestColorkey.dwColorSpaceLowValue = g_display.colourKey;
    fx.dckDestColorkey.dwColorSpaceHighValue = g_display.colourKey;
    b->surface->UpdateOverlay(&source, g_display.primary, &dest,
                              DDOVER_KEYDESTOVERRIDE | (show ? DDOVER_SHOW : DDOVER_HIDE), &fx);
    b->overlayShown = show;
  } else {
    b->surface->UpdateOverlay(nullptr, g_display.primary, nullptr, DDOVER_HIDE, nullptr);
    // SetBlitOffset passes this value back in, so an overlay hidden here stays hidden after a move
    // until UnlockBlitBuffer shows it again.
    b->overlayShown = false;
  }
}

int LockBlitBuffer(BlitBuffer* b) {
  // A DIB section is ordinary memory and needs no lock. lockedMemory stays null, which tells
  // UnlockBlitBuffer that there is no surface to unlock.
  if (!b->surface && !b->primary) {
    b->pointer = b->dibBits;
    b->pitch = (int32_t)b->dibPitch;
    return 1;
  }
  IDirectDrawSurface* s = b->primary ? g_display.primary : b->surface;
  if (b->hideCursor) {
    POINT at;
    GetCursorPos(&at);
    const LONG cw = GetSystemMetrics(SM_CXCURSOR), ch = GetSystemMetrics(SM_CYCURSOR);
    // Hides the cursor only if its box touches the picture. With the picture from 100 to 420 and a
    // cursor 32 wide, that is for x from 69 to 419.
    if (at.x < b->videoX + (LONG)b->width && at.x + cw > b->videoX &&
        at.y < b->videoY + (LONG)b->height && at.y + ch > b->videoY) {
      while (ShowCursor(FALSE) >= 0) b->cursorHides++;
      b->cursorHides++;
    }
  }
  DDSURFACEDESC d = {};
  d.dwSize = sizeof d;
  HRESULT hr = s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
  if (hr != DD_OK) {
    // Set even if the second lock works, because a restored surface has lost its contents and
    // needs a full redraw.
    b->flags |= kOwnRedrawAll;
    if (hr == DDERR_SURFACELOST && s->Restore() == DD_OK) hr = s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
    if (hr != DD_OK) {
      // The caller does not unlock after a failure, so the cursor must be brought back here.
      ShowCursorAgain(b);
      return 0;
    }
  }
  b->lockedMemory = d.lpSurface;
  b->pitch = (int32_t)d.lPitch;
  if (b->primary) {
    // Only a video that lies wholly on the primary is written there.
    if (b->videoX < 0 || b->videoY < 0 || (uint64_t)b->videoX + b->width > d.dwWidth ||
        (uint64_t)b->videoY + b->height > d.dwHeight) {
      s->Unlock(nullptr);
      b->flags |= kOwnRedrawAll;
      b->lockedMemory = nullptr;
      b->pitch = 0;
      ShowCursorAgain(b);
      return 0;
    }
    // Steps to the picture's corner on the screen. For position 10, 2 with a pitch of 2560 and 4
    // bytes per pixel, that is 2 * 2560 + 10 * 4 = 5160 bytes.
    b->pointer = (uint8_t*)d.lpSurface + (intptr_t)b->videoY * d.lPitch +
                 (intptr_t)b->videoX * g_display.bytesPerPixel;
  } else {
    b->pointer = (uint8_t*)d.lpSurface;
  }
  return 1;
}

int UnlockBlitBuffer(BlitBuffer* b) {
  if (b->lockedMemory) {
    (b->primary ? g_display.primary : b->surface)->Unlock(nullptr);
    b->lockedMemory = nullptr;
  }
  ShowCursorAgain(b);
  b->pointer = nullptr;
  b->pitch = 0;
  // Shown only after the surface is unlocked, so the overlay first appears with a written picture.
  if (b->overlay) UpdateOverlay(b, true);
  // A caller that wants to know whether a full redraw is due must look at this flag before
  // unlocking.
  b->flags &= ~kOwnRedrawAll;
  return 1;
}

void BlitToScreen(BlitBuffer* b, const RECT* rects, uint32_t count) {
  // Writing to the primary has already changed the screen, so there is nothing to copy. A count of
  // 0 draws nothing, even with null rects, which otherwise stands for the whole buffer.
  if (count == 0 || b->primary) return;
  const RECT whole = {0, 0, (LONG)b->width, (LONG)b->height};
  if (!rects) {
    rects = &whole;
    count = 1;
  }
  if (b->overlay || b->offscreen) {
    if (!g_display.primary) return;
    // Set on each call, because buffers of other windows share this primary and set their own
    // clipper.
    g_display.primary->SetClipper(b->clipper);
    for (uint32_t i = 0; i < count; i++) {
      // The colour key is filled where the overlay shows, at the shown size.
      RECT dest = Scaled(b, rects[i], b->videoX, b->videoY);
      if (b->overlay) {
        DDBLTFX fx = {};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = g_display.colourKey;
        g_display.primary->Blt(&dest, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
      } else {
        RECT source = rects[i];
        g_display.primary->Blt(&dest, b->surface, &source, DDBLT_WAIT, nullptr);
      }
    }
    return;
  }
  if (!b->memoryDC) return;
  HDC dc = GetDC(b->window);
  // Dropped rows and columns are discarded when shrinking, not combined with their neighbours.
  SetStretchBltMode(dc, COLORONCOLOR);
  for (uint32_t i = 0; i < count; i++) {
    const RECT& r = rects[i];
    // The window DC starts at the client area, so this takes the plain offset, where the
    // DirectDraw path needs screen coordinates.
    RECT dest = Scaled(b, r, b->offsetX, b->offsetY);
    StretchBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, b->memoryDC,
               r.left, r.top, r.right - r.left, r.bottom - r.top, SRCCOPY);
  }
  ReleaseDC(b->window, dc);
}

int SetBlitScale(uint32_t shownWidth, BlitBuffer* b, uint32_t shownHeight) {
  // 0 stands for the full screen size in that direction.
  if (shownWidth == 0) shownWidth = b->screenWidth;
  if (shownHeight == 0) shownHeight = b->screenHeight;
  const uint32_t cw = StretchClass(b->width, shownWidth, 28);
  const uint32_t ch = StretchClass(b->height, shownHeight, 24);
  int accepted = 1;
  // Width and height are judged apart. If only one can be stretched as asked, it is taken, the
  // other keeps its old value and the result is 0.
  if ((cw & ~b->stretchCaps) == 0) b->shownWidth = shownWidth;
  else accepted = 0;
  if ((ch & ~b->stretchCaps) == 0) b->shownHeight = shownHeight;
  else accepted = 0;
  b->windowWidth = b->frameWidth + b->shownWidth;
  b->windowHeight = b->frameHeight + b->shownHeight;
  return accepted;
}

int ClearBlitBuffer(BlitBuffer* b) {
  if (!LockBlitBuffer(b)) return 0;
  // The low four bits of flags hold the surface type, which decides what is written as blank.
  ClearSurfaceRows(b->pointer, b->pitch, b->width, b->height, (int32_t)(b->flags & 15),
                   g_display.bytesPerPixel);
  UnlockBlitBuffer(b);
  return 1;
}

void AlignWindowPos(int32_t* x, BlitBuffer* b, int32_t* y) {
  // The position passed in is the window's, but limits and alignment apply to the client area,
  // where the picture is; the border offset is taken off again at the end.
  int32_t cx = *x + b->clientX, cy = *y + b->clientY;
  if (b->primary) {
    // On a screen 1024 wide, a picture of 640 may start at 384 at most. The lower limit is applied
    // last, so it wins if the two conflict.
    const int32_t maxX = (int32_t)b->screenWidth - (int32_t)b->width;
    const int32_t maxY = (int32_t)b->screenHeight - (int32_t)b->height;
    if (cx > maxX) cx = maxX;
    if (cx < 0) cx = 0;
    if (cy > maxY) cy = maxY;
    if (cy < 0) cy = 0;
  }
  cx = AlignClientX(cx, g_display.bytesPerPixel);
  *x = cx - b->clientX;
  *y = cy - b->clientY;
}

int SetBlitOffset(int32_t x, BlitBuffer* b, int32_t y) {
  POINT origin = {0, 0};
  ClientToScreen(b->window, &origin);
  // Kept in screen coordinates for the overlay, the primary and DirectDraw blits, and therefore
  // out of date once the window moves.
  b->videoX = origin.x + x;
  b->videoY = origin.y + y;
  b->offsetX = x;
  b->offsetY = y;
  b->flags |= kOwnRedrawAll;
  // Moves an overlay at once without changing whether it is shown; for other styles the call
  // returns immediately.
  UpdateOverlay(b, b->overlayShown);
  return 1;
}
