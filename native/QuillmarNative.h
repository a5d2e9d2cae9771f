#pragma once

#include <cstdint>

// Entry points of the client's native utility library. Texts are passed as
// NUL-terminated UTF-16; none of them keeps a pointer after returning, and
// all are safe to call from any thread.
extern "C" {

// Non-zero when the text holds at least one Arabic or Hebrew letter
// (presentation forms included, so shaped text still counts).
int32_t IsArabicOrHebrew(const char16_t* text);

// The size in bytes of the buffer ShapeArabic needs for this text, its
// terminating NUL included; negative when the text cannot be shaped.
int32_t ShapeArabicLength(const char16_t* text);

// Writes the shaped text, NUL-terminated, into buffer (bufferSize bytes).
// The letters take their joined forms and each line comes out in display
// order for a renderer that draws left to right: the line is reversed as a
// whole, so left-to-right words come out reversed too. Rich-text tags stay
// readable and keep their opening-before-closing order. Returns 0 on
// success; any other value is failure and leaves the buffer unspecified.
int32_t ShapeArabic(const char16_t* text, void* buffer, int32_t bufferSize);
}
