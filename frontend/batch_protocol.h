// The link between the front end and the batch editor, a separate program of the suite.
//
// The editor's main window is a top-level window titled "Qel Batch Editor".  The front end
// identifies it by sending it kBatchIdentifyMessage (wParam and lParam 0); a batch editor
// returns kBatchIdentifyAnswer.  Each batch line then travels as WM_COPYDATA (sent, never
// posted): wParam the front end's main window, data code kBatchLineDataCode, the text with its
// terminating zero.  The editor returns non-zero when it took the line.  A job is a "cd <folder>"
// line followed by tool lines; the editor runs each tool line directly (split into words, no
// command interpreter) and handles "cd" itself.
#ifndef FRONTEND_BATCH_PROTOCOL_H
#define FRONTEND_BATCH_PROTOCOL_H

#include <stdint.h>

constexpr uint32_t kBatchIdentifyMessage = 0x8000 + 0x0B47;   // WM_APP + 0xB47
constexpr uint32_t kBatchIdentifyAnswer = 0x51424544;         // "DEBQ" read little-endian
constexpr uint32_t kBatchLineDataCode = 1;
extern const char kBatchEditorTitle[];                        // "Qel Batch Editor"

#endif
