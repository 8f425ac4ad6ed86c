// Placement of the shell's dialog against its owner window.
#include "util/dialog_shell.h"

// Centres the dialog vertically on its owner, then shifts it left or up when it would cross the
// screen's right or bottom edge.
void PlaceDialog(const RECT& dialog, const RECT& owner, int screenWidth, int screenHeight,
                 int* x, int* y) {
  int width = dialog.right - dialog.left, height = dialog.bottom - dialog.top;
  int ownerWidth = owner.right - owner.left, ownerHeight = owner.bottom - owner.top;
  // For a width of 200, an owner 400 wide gives left + 100, one 300 wide gives right - 20.
  int px = width * 3 / 2 < ownerWidth ? owner.left + (ownerWidth - width) / 2 : owner.right - 20;
  int py = owner.top + (ownerHeight - height) / 2;
  if (px + width > screenWidth) px = screenWidth - width;
  if (py + height > screenHeight) py = screenHeight - height;
  *x = px;
  *y = py;
}
