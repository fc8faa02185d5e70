#include "presentation/gamerun_pending.h"

#include <string>

#include "archive/archive.h"
#include "base/misc.h"
#include "dxdraw/dxdraw.h"
#include "dxdraw/surfaces.h"
#include "script/presentation_state.h"

namespace gamerun_pending {

void BuildMessagePanel() {}
void DestroyMessagePanel() {}
void OpenMessageWindow() {}
void ClearText() {}
void TypeText(const std::string&) {}
void CloseMessageWindow() {}
void CloseMessageWindowAtOnce() {}

// A BMP or PNG of the name; missing raises the loader's error unless optional.
Surface* LoadPicture(Archive* archive, const char* name, int optional) {
    for (const char* extension : {".png", ".bmp"}) {
        std::string entry = std::string(name) + extension;
        if (!ArchiveEntryExists(archive, entry.c_str())) continue;
        return LoadSurfaceArchive_Dx(archive, entry.c_str());
    }
    if (optional) return nullptr;
    RaiseError("script/scr_gui", 534, 0, "Script Error: file not found '%s'.", name);
}

void ShowBackgroundPicture(const char*) {}
void ShowCharacterPicture(const char*, int) {}
void ApplyPictureChange() {}
void PlayMusicOrVoice(int, const char*, int) {}
void PlaySoundEffect(int, const char*, bool) {}
void ClearChannelCues() {}

void ReadSystemData() {}
namespace {
int g_systemDataWrites = 0;
}  // namespace

void WriteSystemData() { ++g_systemDataWrites; }
int SystemDataWrites() { return g_systemDataWrites; }
void LoadSaveSlot(int) { StartPage = -1; }

}  // namespace gamerun_pending
