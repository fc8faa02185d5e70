#pragma once
#include "base/rect.h"

class DisplayContainer;
class Surface;

// True when the first drawing the children of group make inside clip on target is an exact copy of
// all of clip, so nothing that clip held before can show after the pass. Only node kinds whose drawing
// is known here are looked into: any other node that may draw in clip answers false.
bool ChildrenReplaceClip(DisplayContainer& group, const Rect& clip, const Surface& target);
