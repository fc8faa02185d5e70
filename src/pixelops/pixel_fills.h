#pragma once
#include <cstdint>

// Fills of whole rectangles, called directly by the surfaces. Pitches are signed byte distances between
// rows; the Mmx twins give the same pixels as the plain ones.

// Every pixel := colour, bit 15 included.
void FillRect16(void* destination, int32_t width, int32_t pitch, uint16_t colour, int32_t height);
void FillRect16Mmx(void* destination, int32_t width, int32_t pitch, uint16_t colour, int32_t height);
// Sets bit 15 of every pixel; the colour bits stay.
void SetTransparent16(void* destination, int32_t width, int32_t pitch, int32_t height);
void SetTransparent16Mmx(void* destination, int32_t width, int32_t pitch, int32_t height);
// Clears bit 15 of every pixel; the colour bits stay.
void SetOpaque16(void* destination, int32_t width, int32_t pitch, int32_t height);
void SetOpaque16Mmx(void* destination, int32_t width, int32_t pitch, int32_t height);

// Every pixel := value, colour and transparency byte.
void FillRect32(void* destination, int32_t width, int32_t pitch, uint32_t value, int32_t height);
// The same two pixels at a time, for an even width; an odd last column is left to FillRect32.
void FillRect32Mmx(void* destination, int32_t width, int32_t pitch, uint32_t value, int32_t height);
// Every pixel's transparency byte := the low 8 bits of value; the colour bytes stay.
void OrAlpha32(void* destination, int32_t width, int32_t pitch, int32_t height, uint32_t value);
