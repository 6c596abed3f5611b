/*
 * Builds slow-to-decode test inputs in memory. makeJpeg encodes a seeded RGB picture with libjpeg,
 * withLastScanRepeated splices extra copies of its last scan in before the end marker, and
 * runsPastTheRow assembles a run-length bitmap byte by byte.
 */
#include "bench/hostile_textures.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// jpeglib.h wants size_t and FILE declared before it (above).
#include <jpeglib.h>

std::string makeJpeg(int width, int height, JpegScans scans) {
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // jpeg_set_defaults needs in_color_space already set and resets the scan settings, so the
    // progression and the scan script come after it.
    jpeg_set_defaults(&c);
    static jpeg_scan_info perComponent[3];
    if (scans == JpegScans::progressive) jpeg_simple_progression(&c);
    if (scans == JpegScans::perComponent) {
        // Each entry: one component, coefficients 0 to 63, no successive approximation, so each
        // scan is a full sequential pass over one colour component.
        for (int i = 0; i < 3; ++i) perComponent[i] = jpeg_scan_info{1, {i, 0, 0, 0}, 0, 63, 0, 0};
        c.scan_info = perComponent;
        c.num_scans = 3;
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    while (c.next_scanline < c.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>((i * 37 + c.next_scanline * 11) % 256);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The memory destination allocated the output with malloc; it is copied into the string and
    // then freed.
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

std::string withLastScanRepeated(const std::string& jpeg, int times) {
    // FF DA starts a scan and FF D9 ends the image, so the last scan runs from its marker up to
    // the end marker.
    const size_t lastScan = jpeg.rfind("\xFF\xDA");
    const size_t end = jpeg.rfind("\xFF\xD9");
    const std::string scan = jpeg.substr(lastScan, end - lastScan);
    std::string out = jpeg.substr(0, end);
    for (int i = 0; i < times; ++i) out += scan;
    return out + jpeg.substr(end);
}

std::string runsPastTheRow(int runs) {
    std::string b;
    // Writes the low byte first, so every field is little-endian.
    auto u16 = [&](uint32_t v) { b += {static_cast<char>(v & 255), static_cast<char>(v >> 8 & 255)}; };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // A 40-byte header: 1 × 1, 8 bits, run-length compressed, two colours.
    for (const uint32_t v : {40u, 1u, 1u}) u32(v);
    u16(1);
    u16(8);
    for (const uint32_t v : {1u, 0u, 0u, 0u, 2u, 0u}) u32(v);
    u32(0);
    u32(0x00FFFFFF);
    // 01 01 is a run of one pixel of colour 1, filling the only row; each FF 00 below asks for 255
    // more pixels of colour 0, and the closing 00 01 ends the bitmap.
    b += std::string("\x01\x01", 2);
    // Reserved once, so a large run count does not regrow the string again and again.
    b.reserve(b.size() + 2 * static_cast<size_t>(runs) + 2);
    for (int i = 0; i < runs; ++i) {
        b.push_back('\xFF');
        b.push_back('\0');
    }
    return b + std::string("\x00\x01", 2);
}
