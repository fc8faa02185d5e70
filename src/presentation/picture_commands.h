#pragma once
// Composing pictures on the CompositionSurface and fading them onto the screen.

class Surface;

// Composes a background code (three-character base, four overlay digits) on the CompositionSurface.
void ShowBackgroundPicture(const char* code);
// The background code's pictures blitted onto target, the base first; a code that is not a script word
// raises the file-not-found error.
void ComposeBackground(Surface* target, const char* code);
// Composes a character code (letter, then the parts h, b and f) on the CompositionSurface; kind 3 is
// CHR, 4 is CHL (they place the character differently).
void ShowCharacterPicture(const char* code, int kind);

// The picture on screen fades to black or white over 129 frames; the PictureSurface then holds it plain.
void FadeToBlack();
void FadeToWhite();

// Shows a pending composed picture: a cross-fade of 17 frames, or 129 after black, white, a flash or a
// restore; at once with fast graphics or while skipping. Nothing when no picture waits.
void ApplyPictureChange();
