#include "native/NativeImage.h"

#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <libxml/xmlreader.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>

/* The record's layout is part of the entry points' contract. */
_Static_assert(offsetof(EncodedImage, size) == 0, "size at offset 0");
_Static_assert(offsetof(EncodedImage, data) == 4, "data at offset 4");
_Static_assert(offsetof(EncodedImage, encoding) == 12, "encoding at offset 12");
_Static_assert(sizeof(EncodedImage) == 16, "packed record of 16 bytes");

static atomic_llong g_liveObjects;

struct SvgDocument {
    RsvgHandle* handle;
    SvgRect rect;
    bool legacy;
};

typedef struct Pixels {
    uint8_t* rgba;
    int width;
    int height;
} Pixels;

static bool SizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= NATIVE_IMAGE_MAX_SIDE && height <= NATIVE_IMAGE_MAX_SIDE &&
           width * height <= NATIVE_IMAGE_MAX_PIXELS;
}

/* The size Shrink gives: the larger side brought down to maxSize. */
static void ShrunkSize(int64_t width, int64_t height, int maxSize, int64_t* w, int64_t* h) {
    const int64_t larger = width > height ? width : height;
    *w = width;
    *h = height;
    if (maxSize <= 0 || larger <= maxSize)
        return;
    const double scale = (double)maxSize / (double)larger;
    *w = (int64_t)((double)width * scale + 0.5);
    *h = (int64_t)((double)height * scale + 0.5);
    if (*w < 1)
        *w = 1;
    if (*h < 1)
        *h = 1;
    if (*w > maxSize)
        *w = maxSize;
    if (*h > maxSize)
        *h = maxSize;
}

/* What one call holds at its peak: the decoded pixels (with what the decoder
 * keeps beside them), the shrunk copy and the encoder's working memory for
 * it. Decided from the header alone, so a tiny file that claims a huge
 * picture costs nothing. */
static bool WithinBudget(int64_t width, int64_t height, int64_t decoderBytesPerPixel, int maxSize) {
    int64_t w = 0, h = 0;
    ShrunkSize(width, height, maxSize, &w, &h);
    const int64_t decoded = width * height * (4 + decoderBytesPerPixel);
    const int64_t encoded = w * h * (4 + NATIVE_IMAGE_ENCODER_BYTES_PER_PIXEL);
    return decoded + encoded <= NATIVE_IMAGE_MEMORY_BUDGET;
}

static bool DecodePng(const uint8_t* bytes, uint32_t length, int maxSize, Pixels* out) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, length))
        return false;
    /* The header alone decides whether the pixels are allocated. */
    if (!SizeAllowed(image.width, image.height) || !WithinBudget(image.width, image.height, 0, maxSize)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    uint8_t* rgba = malloc(PNG_IMAGE_SIZE(image));
    if (!rgba) {
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, NULL, rgba, 0, NULL)) {
        png_image_free(&image);
        free(rgba);
        return false;
    }
    out->rgba = rgba;
    out->width = (int)image.width;
    out->height = (int)image.height;
    return true;
}

static bool DecodeWebp(const uint8_t* bytes, uint32_t length, int maxSize, Pixels* out) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes, length, &features) != VP8_STATUS_OK)
        return false;
    const int width = features.width, height = features.height;
    /* The lossless decoder holds a whole picture of its own beside ours;
     * the lossy one works a few rows at a time. Animations are not
     * decoded at all. */
    const int64_t decoderBytesPerPixel = features.format == 2 ? 4 : 0;
    if (!SizeAllowed(width, height) || !WithinBudget(width, height, decoderBytesPerPixel, maxSize))
        return false;
    const size_t stride = (size_t)width * 4;
    uint8_t* rgba = malloc(stride * (size_t)height);
    if (!rgba)
        return false;
    if (!WebPDecodeRGBAInto(bytes, length, rgba, stride * (size_t)height, (int)stride)) {
        free(rgba);
        return false;
    }
    out->rgba = rgba;
    out->width = width;
    out->height = height;
    return true;
}

/* Shrinks by averaging the source pixels each target pixel covers. */
static bool Shrink(Pixels* pixels, int maxSize) {
    const int larger = pixels->width > pixels->height ? pixels->width : pixels->height;
    if (maxSize <= 0 || larger <= maxSize)
        return true;
    int64_t shrunkWidth = 0, shrunkHeight = 0;
    ShrunkSize(pixels->width, pixels->height, maxSize, &shrunkWidth, &shrunkHeight);
    const int w = (int)shrunkWidth, h = (int)shrunkHeight;
    uint8_t* out = malloc((size_t)w * (size_t)h * 4);
    if (!out)
        return false;
    for (int y = 0; y < h; ++y) {
        const int y0 = (int)((int64_t)y * pixels->height / h);
        int y1 = (int)((int64_t)(y + 1) * pixels->height / h);
        if (y1 <= y0)
            y1 = y0 + 1;
        for (int x = 0; x < w; ++x) {
            const int x0 = (int)((int64_t)x * pixels->width / w);
            int x1 = (int)((int64_t)(x + 1) * pixels->width / w);
            if (x1 <= x0)
                x1 = x0 + 1;
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const uint8_t* row = pixels->rgba + ((size_t)sy * pixels->width + x0) * 4;
                for (int sx = x0; sx < x1; ++sx, row += 4)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += row[c];
            }
            const uint64_t count = (uint64_t)(y1 - y0) * (uint64_t)(x1 - x0);
            uint8_t* dst = out + ((size_t)y * w + x) * 4;
            for (int c = 0; c < 4; ++c)
                dst[c] = (uint8_t)((sum[c] + count / 2) / count);
        }
    }
    free(pixels->rgba);
    pixels->rgba = out;
    pixels->width = w;
    pixels->height = h;
    return true;
}

EncodedImage* EncodeImage(const uint8_t* bytes, uint32_t length, int32_t maxSize, int32_t encoding) {
    if (!bytes || length == 0 || encoding != NATIVE_ENCODING_WEBP)
        return NULL;
    Pixels pixels = {NULL, 0, 0};
    if (!DecodePng(bytes, length, maxSize, &pixels) && !DecodeWebp(bytes, length, maxSize, &pixels))
        return NULL;
    if (!Shrink(&pixels, maxSize)) {
        free(pixels.rgba);
        return NULL;
    }
    uint8_t* webp = NULL;
    const size_t size =
        WebPEncodeRGBA(pixels.rgba, pixels.width, pixels.height, pixels.width * 4, 80.0f, &webp);
    free(pixels.rgba);
    if (size == 0 || size > UINT32_MAX) {
        WebPFree(webp);
        return NULL;
    }
    EncodedImage* result = malloc(sizeof *result);
    if (!result) {
        WebPFree(webp);
        return NULL;
    }
    result->size = (uint32_t)size;
    result->data = webp;
    result->encoding = NATIVE_ENCODING_WEBP;
    atomic_fetch_add(&g_liveObjects, 1);
    return result;
}

void EncodeFree(EncodedImage* image) {
    if (!image)
        return;
    WebPFree(image->data);
    free(image);
    atomic_fetch_sub(&g_liveObjects, 1);
}

static bool OriginAllowed(double value) {
    return value >= -NATIVE_SVG_MAX_SIDE && value <= NATIVE_SVG_MAX_SIDE;
}

static bool DocumentBounds(RsvgHandle* handle, SvgRect* rect) {
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength width, height;
    RsvgRectangle viewBox;
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox,
                                         &viewBox);
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        if (!hasViewBox)
            return false;
        w = viewBox.width;
        h = viewBox.height;
    }
    if (!(w >= 1 && h >= 1 && w <= NATIVE_SVG_MAX_SIDE && h <= NATIVE_SVG_MAX_SIDE))
        return false;
    /* The view box is the document's own text: a NaN or an origin such as 3e9
     * would not fit the integer rectangle, so it is refused before any cast.
     * Its size only matters when it gives the bounds, checked above. */
    if (hasViewBox && !(OriginAllowed(viewBox.x) && OriginAllowed(viewBox.y)))
        return false;
    rect->x = hasViewBox ? (int32_t)viewBox.x : 0;
    rect->y = hasViewBox ? (int32_t)viewBox.y : 0;
    rect->width = (int32_t)(w + 0.5);
    rect->height = (int32_t)(h + 0.5);
    return true;
}

/* An element of the document as read, with the element a `use` refers to. */
typedef struct SvgNode {
    int32_t firstChild;
    int32_t lastChild;
    int32_t nextSibling;
    int32_t target;
    char* href;
} SvgNode;

typedef struct SvgVisit {
    int64_t drawn;
    int32_t nextChild;
    uint8_t state; /* 0 unseen, 1 being counted, 2 counted */
    bool targetTaken;
} SvgVisit;

static int64_t AddDrawn(int64_t a, int64_t b) {
    const int64_t sum = a + b;
    return sum > NATIVE_SVG_MAX_ELEMENTS ? NATIVE_SVG_MAX_ELEMENTS + 1 : sum;
}

static char* UseReference(xmlTextReaderPtr reader) {
    xmlChar* href = xmlTextReaderGetAttribute(reader, BAD_CAST "href");
    if (!href)
        href = xmlTextReaderGetAttributeNs(reader, BAD_CAST "href", BAD_CAST "http://www.w3.org/1999/xlink");
    char* id = NULL;
    if (href && href[0] == '#' && href[1])
        id = g_strdup((const char*)href + 1);
    xmlFree(href);
    return id;
}

/* The elements drawing the document walks, each `use` counting the whole
 * element it refers to again: a few kilobytes of `use` elements that each
 * refer to ten of the previous expand to billions, which librsvg notices only
 * after seconds and hundreds of megabytes. Counted from the text before
 * anything is drawn. A reference back into itself adds nothing here; librsvg
 * refuses to draw it. Entities are not expanded (expanding them would also
 * read external ones from disk), so content that draws through an entity
 * declared in the document cannot be counted and is refused. */
static bool DrawnElementsAllowed(const char* text, size_t length) {
    xmlTextReaderPtr reader = xmlReaderForMemory(text, (int)length, NULL, NULL,
                                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!reader)
        return false;
    SvgNode* nodes = g_new0(SvgNode, NATIVE_SVG_MAX_ELEMENTS);
    GHashTable* ids = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, NULL);
    enum { MaxDepth = 1024 };
    int32_t* open = g_new(int32_t, MaxDepth);
    int32_t count = 0;
    bool allowed = true;
    int status = 0;
    while (allowed && (status = xmlTextReaderRead(reader)) == 1) {
        const int type = xmlTextReaderNodeType(reader);
        if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
            allowed = false;
            break;
        }
        if (type != XML_READER_TYPE_ELEMENT)
            continue;
        const int depth = xmlTextReaderDepth(reader);
        if (count == NATIVE_SVG_MAX_ELEMENTS || depth < 0 || depth >= MaxDepth || (depth > 0 && count == 0)) {
            allowed = false;
            break;
        }
        const int32_t index = count++;
        SvgNode* node = &nodes[index];
        node->firstChild = node->lastChild = node->nextSibling = node->target = -1;
        if (depth > 0) {
            SvgNode* parent = &nodes[open[depth - 1]];
            if (parent->lastChild >= 0)
                nodes[parent->lastChild].nextSibling = index;
            else
                parent->firstChild = index;
            parent->lastChild = index;
        }
        open[depth] = index;
        xmlChar* id = xmlTextReaderGetAttribute(reader, BAD_CAST "id");
        /* The first element with an id is the one a reference finds. */
        if (id && !g_hash_table_contains(ids, id))
            g_hash_table_insert(ids, g_strdup((const char*)id), GINT_TO_POINTER(index + 1));
        xmlFree(id);
        const xmlChar* name = xmlTextReaderConstLocalName(reader);
        if (name && xmlStrEqual(name, BAD_CAST "use"))
            node->href = UseReference(reader);
    }
    if (allowed && (status != 0 || count == 0))
        allowed = false;
    xmlFreeTextReader(reader);
    g_free(open);

    if (allowed) {
        for (int32_t i = 0; i < count; ++i)
            if (nodes[i].href)
                nodes[i].target = GPOINTER_TO_INT(g_hash_table_lookup(ids, nodes[i].href)) - 1;
        /* Depth first from the root without recursion: an element is
         * counted once, after its children and the element it refers to. */
        SvgVisit* visits = g_new0(SvgVisit, count);
        int32_t* stack = g_new(int32_t, count);
        int32_t top = 0;
        stack[top++] = 0;
        visits[0].state = 1;
        visits[0].drawn = 1;
        visits[0].nextChild = nodes[0].firstChild;
        while (top > 0) {
            const int32_t current = stack[top - 1];
            SvgVisit* visit = &visits[current];
            int32_t next = -1;
            if (visit->nextChild >= 0) {
                next = visit->nextChild;
                visit->nextChild = nodes[next].nextSibling;
            } else if (!visit->targetTaken) {
                visit->targetTaken = true;
                next = nodes[current].target;
            } else {
                visit->state = 2;
                --top;
                if (top > 0)
                    visits[stack[top - 1]].drawn = AddDrawn(visits[stack[top - 1]].drawn, visit->drawn);
                continue;
            }
            if (next < 0 || visits[next].state == 1)
                continue;
            if (visits[next].state == 2) {
                visit->drawn = AddDrawn(visit->drawn, visits[next].drawn);
                continue;
            }
            visits[next].state = 1;
            visits[next].drawn = 1;
            visits[next].nextChild = nodes[next].firstChild;
            stack[top++] = next;
        }
        allowed = visits[0].drawn <= NATIVE_SVG_MAX_ELEMENTS;
        g_free(stack);
        g_free(visits);
    }
    for (int32_t i = 0; i < count; ++i)
        g_free(nodes[i].href);
    g_free(nodes);
    g_hash_table_destroy(ids);
    return allowed;
}

SvgDocument* SvgLoad(const char* text, SvgRect* rect, int32_t* estimatedSize, bool legacy) {
    SvgRect bounds = {0, 0, 0, 0};
    if (rect)
        *rect = bounds;
    if (estimatedSize)
        *estimatedSize = 0;
    if (!text)
        return NULL;
    const size_t length = strnlen(text, NATIVE_SVG_MAX_TEXT + 1);
    if (length == 0 || length > NATIVE_SVG_MAX_TEXT)
        return NULL;

    /* Counted first, so a hostile document costs librsvg nothing. */
    if (!DrawnElementsAllowed(text, length))
        return NULL;
    GError* error = NULL;
    RsvgHandle* handle = rsvg_handle_new_from_data((const guint8*)text, length, &error);
    if (!handle) {
        if (error)
            g_error_free(error);
        return NULL;
    }
    if (!DocumentBounds(handle, &bounds)) {
        g_object_unref(handle);
        return NULL;
    }
    SvgDocument* document = malloc(sizeof *document);
    if (!document) {
        g_object_unref(handle);
        return NULL;
    }
    document->handle = handle;
    document->rect = bounds;
    document->legacy = legacy;
    atomic_fetch_add(&g_liveObjects, 1);
    if (rect)
        *rect = bounds;
    if (estimatedSize) {
        /* The text and one raster at the document's own size. */
        const size_t estimate = length + (size_t)bounds.width * (size_t)bounds.height * 4;
        *estimatedSize = estimate > INT32_MAX ? INT32_MAX : (int32_t)estimate;
    }
    return document;
}

bool SvgIsLegacy(const SvgDocument* document) {
    return document && document->legacy;
}

bool SvgRender(const SvgDocument* document, int32_t width, int32_t height, uint8_t* rgba) {
    if (!document || !rgba || width < 1 || height < 1 || width > NATIVE_SVG_MAX_SIDE ||
        height > NATIVE_SVG_MAX_SIDE)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    if (document->legacy)
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    RsvgRectangle viewport = {0, 0, width, height};
    GError* error = NULL;
    const gboolean drawn = rsvg_handle_render_document(document->handle, cr, &viewport, &error);
    if (error)
        g_error_free(error);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (drawn) {
        const int stride = cairo_image_surface_get_stride(surface);
        const uint8_t* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < height; ++y) {
            const uint32_t* src = (const uint32_t*)(data + (size_t)y * stride);
            uint8_t* dst = rgba + (size_t)y * width * 4;
            for (int x = 0; x < width; ++x, dst += 4) {
                /* Premultiplied native-endian ARGB to straight RGBA. */
                const uint32_t p = src[x];
                const uint32_t a = p >> 24;
                const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                dst[0] = (uint8_t)(a ? (r * 255 + a / 2) / a : 0);
                dst[1] = (uint8_t)(a ? (g * 255 + a / 2) / a : 0);
                dst[2] = (uint8_t)(a ? (b * 255 + a / 2) / a : 0);
                dst[3] = (uint8_t)a;
                /* The legacy renderer draws hard edges: librsvg picks its own
                 * anti-aliasing, so coverage is cut at one half afterwards. */
                if (document->legacy)
                    dst[3] = a >= 128 ? 255 : 0;
            }
        }
    }
    cairo_surface_destroy(surface);
    return drawn;
}

void SvgFree(SvgDocument* document) {
    if (!document)
        return;
    g_object_unref(document->handle);
    free(document);
    atomic_fetch_sub(&g_liveObjects, 1);
}

int64_t NativeImageLiveObjects(void) {
    return atomic_load(&g_liveObjects);
}
