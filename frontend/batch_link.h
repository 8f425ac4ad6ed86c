// The link to the batch editor (the protocol is in batch_protocol.h).
#ifndef FRONTEND_BATCH_LINK_H
#define FRONTEND_BATCH_LINK_H

#include <windows.h>

#include <string>
#include <vector>

// The running batch editor's window (brought to the front), or, when none answers, the one
// started with the default job file once it has come up (up to 10 s); null when none.
HWND FindBatchEditor();
// The panel's Batch button: a ".qlst" selection opens in a new editor, anything else finds or
// starts the editor.
void OpenBatchEditor(const std::string& selection);
// Hands a job's lines to the editor, in order, finding or starting it once for the job.  The job
// stops at the first line the editor does not take within a second, with a notice (the lines
// after it would run without the folder or the step before them).  Returns the lines delivered.
size_t SendBatchJob(const std::vector<std::string>& lines);
// One line, as a job of its own; non-zero when the editor took it.
int SendBatchCommand(const std::string& line);

#endif
