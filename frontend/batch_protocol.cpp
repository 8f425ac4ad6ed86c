/*
 * Holds the storage for the window title that FindAnsweringEditor searches by.
 */
#include "frontend/batch_protocol.h"

const char kBatchEditorTitle[] = "Qel Batch Editor";
