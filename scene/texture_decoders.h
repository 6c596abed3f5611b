#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/bitmap.h"

// The decoders of the image formats a texture may come in besides BMP, and
// what they share. Each decodes a file held in memory into a Bitmap (8-bit
// RGB, bottom row first, as the bitmap reader lays it out) or says why not,
// never reading outside [data, data + size) and refusing, before it
// allocates them, pixels beyond `pixelBudget` bytes.

enum class TextureFormat { bmp, png, jpeg };

// The format a file's first bytes say it is in: the PNG signature, a JPEG
// start of image (FF D8 FF), else BMP (whose decoder says what it is not).
TextureFormat textureFormatOf(const unsigned char* head, size_t size);

// The bytes textureFormatOf needs at most.
constexpr size_t textureSignatureBytes = 8;

// Any bit depth and colour type, converted to 8-bit RGB: 16-bit samples
// rounded to 8, palettes and grey expanded, alpha dropped (the colours as
// stored, not composited), gamma and colour chunks not applied.
DecodeResult decodePng(const unsigned char* data, size_t size, Bitmap& out, size_t pixelBudget);

// Baseline and progressive, with libjpeg's default decoding; grey is
// expanded, CMYK refused. A progressive file's coefficients count against
// the budget, and its scans are limited in number.
DecodeResult decodeJpeg(const unsigned char* data, size_t size, Bitmap& out, size_t pixelBudget);

// Any of the formats, chosen by content.
DecodeResult decodeTexture(const unsigned char* data, size_t size, Bitmap& out, size_t pixelBudget = SIZE_MAX);

// A decode asked to stop (util/work_stop.h) ends with this, looking every
// so often: once per row, or per this many pieces of run-length data.
DecodeResult stoppedDecoding();
constexpr uint32_t stopCheckInterval = 65536;

// The refusals every decoder gives in the same words.
DecodeResult pixelsOverBudget(uint32_t width, uint32_t height, size_t pixelBudget);
DecodeResult sideTooLarge(uint32_t width, uint32_t height);
