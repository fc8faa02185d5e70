#pragma once
// Stand-ins for the calls of the game run into modules that have not landed yet. Each stands for the
// call of the same name in its module and goes when that module lands.
#include <cstdint>
#include <string>

class Archive;
class Surface;

namespace gamerun_pending {

// The message window (its scene part): built into LayerGroup 23 hidden, destroyed with the scene.
void BuildMessagePanel();
void DestroyMessagePanel();
// Opens the message window with its opening animation, when it is closed.
void OpenMessageWindow();
// The text layer cleared, its pen at the start.
void ClearText();
// Draws the text in the message window, glyph by glyph at the message speed unless skipping.
void TypeText(const std::string& text);
// Closes the message window with its closing animation, when it is open.
void CloseMessageWindow();
// Closes the message window without its animation.
void CloseMessageWindowAtOnce();

// Pictures and sound cues.
Surface* LoadPicture(Archive* archive, const char* name, int optional);
void ShowBackgroundPicture(const char* code);
void ShowCharacterPicture(const char* code, int kind);
void ApplyPictureChange();
void PlayMusicOrVoice(int channel, const char* name, int force);
void PlaySoundEffect(int channel, const char* name, bool loop);
// Empties the cue names of the four channels.
void ClearChannelCues();

// System data and slots.
void ReadSystemData();
void WriteSystemData();
// How often WriteSystemData ran, for the tests until the real one writes a file.
int SystemDataWrites();
// Fills ScreenState, the backlog, the live variables and StartPage from the slot file.
void LoadSaveSlot(int fileNumber);

}  // namespace gamerun_pending
