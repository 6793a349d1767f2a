// JPEG bytes written and read with libjpeg itself: the pictures the decoders are fed
// and the pixels they are held against.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace jpeg_bytes {

// Compresses a w × h picture with libjpeg's defaults at the given quality (4:2:0 for
// colour). pixel(x, y, c) fills c[0..2] with red, green and blue, or only c[0] for a
// grey picture.
template <class Pixel>
QByteArray Compress(int w, int h, bool grey, int quality, Pixel pixel) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &mem, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t n = static_cast<size_t>(info.input_components);
    std::vector<unsigned char> row(static_cast<size_t>(w) * n);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < w; ++x) {
            unsigned char c[3] = {0, 0, 0};
            pixel(x, y, c);
            for (size_t k = 0; k < n; ++k)
                row[static_cast<size_t>(x) * n + k] = c[k];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray out(reinterpret_cast<const char*>(mem), static_cast<int>(size));
    std::free(mem);
    return out;
}

struct Decoded {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> px; // opaque ARGB, row by row
};

// libjpeg's reading with its default method and upsampling.
inline Decoded Decompress(const QByteArray& data) {
    jpeg_decompress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    Decoded out;
    out.w = static_cast<int>(info.output_width);
    out.h = static_cast<int>(info.output_height);
    const int n = info.output_components;
    std::vector<unsigned char> row(static_cast<size_t>(out.w * n));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < out.w; ++x) {
            const unsigned char* p = &row[static_cast<size_t>(x * n)];
            const uint32_t r = p[0], g = n == 1 ? p[0] : p[1], b = n == 1 ? p[0] : p[2];
            out.px.push_back(0xFF000000u | r << 16 | g << 8 | b);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

} // namespace jpeg_bytes
