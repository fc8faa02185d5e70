#pragma once

#include "base/ref_counted.h"

class Archive;
class Surface;

// The picture whose entry is name plus ".jpg", ".tif", ".png" or ".bmp", the first of them that the
// archive holds, as a new 32-bit surface; the caller holds its one reference. A missing picture answers
// null when optional is not 0 and raises "Script Error: file not found '%s'." otherwise; a picture that
// does not decode raises its error naming it.
Surface* LoadPicture(Archive* archive, const char* name, int optional = 0);
// The archive holds a picture of that name, with one of the four extensions.
bool PictureExists(Archive* archive, const char* name);
// LoadPicture from the ScriptArchive, held.
RefPtr<Surface> LoadScriptPicture(const char* name, int optional = 0);
