// The resource that holds the end clip's movie image (RCDATA); shared by the code and the
// resource script, hence a plain definition.
#pragma once
#define kEndClipResource 102
