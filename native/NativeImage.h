#pragma once

/* Image re-encoding and SVG loading of the client's native utility library.
 * Every object the library hands out is released only by its own free
 * function, exactly once. Inputs are untrusted: sizes are checked against the
 * caps below before any pixel or document memory is allocated. Safe to call
 * from several threads at once on separate objects. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The formats EncodeImage produces. */
enum { NATIVE_ENCODING_WEBP = 0 };

/* The largest image side and pixel count the decoders accept, and the
 * largest SVG text (in bytes) and document side SvgLoad accepts. A view box
 * is held to the document side in its size and in its origin's distance from
 * zero. */
#define NATIVE_IMAGE_MAX_SIDE 16384
#define NATIVE_IMAGE_MAX_PIXELS ((int64_t)64 * 1024 * 1024)
/* The memory one EncodeImage call may take: the decoded picture (4 bytes a
 * pixel, twice that for lossless WebP, whose decoder keeps a copy), the
 * shrunk copy and the encoder's working memory, measured at about 30 bytes a
 * pixel of the encoded picture. A header that asks for more is refused before
 * anything is decoded. */
#define NATIVE_IMAGE_MEMORY_BUDGET ((int64_t)256 * 1024 * 1024)
#define NATIVE_IMAGE_ENCODER_BYTES_PER_PIXEL 32
#define NATIVE_SVG_MAX_TEXT ((size_t)16 * 1024 * 1024)
#define NATIVE_SVG_MAX_SIDE 8192
/* The most elements drawing an SVG document may walk, each `use` counting
 * the element it refers to (with everything inside) once more. */
#define NATIVE_SVG_MAX_ELEMENTS 10000

/* The encoder's result: size bytes at data, in the format encoding. Packed:
 * size at offset 0, data at 4, encoding at 12. */
#pragma pack(push, 1)
typedef struct EncodedImage {
    uint32_t size;
    uint8_t* data;
    int32_t encoding;
} EncodedImage;
#pragma pack(pop)

typedef struct SvgRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} SvgRect;

typedef struct SvgDocument SvgDocument;

/* Decodes a PNG or WebP image and encodes it again in the given format,
 * scaled down (never up) so that its larger side is at most maxSize when
 * maxSize is positive. NULL on any failure. */
EncodedImage* EncodeImage(const uint8_t* bytes, uint32_t length, int32_t maxSize, int32_t encoding);
/* Releases a result of EncodeImage and its data; NULL is ignored. */
void EncodeFree(EncodedImage* image);

/* Parses an SVG document from NUL-terminated UTF-8 text. Fills rect with the
 * document's bounds and estimatedSize with the memory the document and one
 * raster of it take; NULL (with both zeroed) when the text is no SVG or
 * exceeds the caps. legacy selects the renderer the document is later drawn
 * with: the legacy one draws hard edges (coverage cut at one half), as the
 * old art expects. */
SvgDocument* SvgLoad(const char* text, SvgRect* rect, int32_t* estimatedSize, bool legacy);
/* Draws the document scaled to width x height into rgba (straight alpha,
 * rows top to bottom, width * 4 bytes each). False when the size is outside
 * 1..NATIVE_SVG_MAX_SIDE or drawing fails. */
bool SvgRender(const SvgDocument* document, int32_t width, int32_t height, uint8_t* rgba);
bool SvgIsLegacy(const SvgDocument* document);
/* Releases a document; NULL is ignored. */
void SvgFree(SvgDocument* document);

/* Objects handed out and not yet freed, for leak checks. */
int64_t NativeImageLiveObjects(void);

#ifdef __cplusplus
}
#endif
