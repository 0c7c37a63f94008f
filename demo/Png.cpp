/*
 * Converts between COLORREF arrays and PNG files by driving libpng. Each function opens the file,
 * creates the libpng structures, sets a jump point and then does the transfer. A libpng error runs
 * OnError, which stores the message in the function's local string and jumps back to that point,
 * where the structures are destroyed and false is returned.
 */
#include "Png.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace demo {
namespace {

// unique_ptr calls its deleter for a non-null pointer alone, so a failed fopen does not reach
// fclose.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// libpng reports errors through longjmp; these handlers keep its message.
void OnError(png_structp png, png_const_charp msg) {
    // The error pointer is the local string given when the structure was created. The text is
    // copied before the jump, since png_longjmp does not return.
    auto* pError = static_cast<std::string*>(png_get_error_ptr(png));
    if (pError) *pError = msg;
    png_longjmp(png, 1);
}
// Replaces libpng's default handler, which would print warnings to stderr.
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

bool WritePng(const std::string& path, const COLORREF* pPixels, LONG lWidth, LONG lHeight, int iLevel, std::string* pError) {
    std::string error;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        if (pError) *pError = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null info covers both failures, as png_destroy_write_struct accepts a null structure.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        if (pError) *pError = "out of memory";
        return false;
    }
    // Built before setjmp: a longjmp runs no destructors, so the buffer has to belong to the scope
    // that returns normally.
    std::vector<png_byte> row(static_cast<size_t>(lWidth) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (pError) *pError = path + ": " + error;
        return false;
    }
    png_init_io(png, file.get());
    png_set_compression_level(png, iLevel);
    png_set_IHDR(png, info, lWidth, lHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (LONG y = 0; y < lHeight; ++y) {
        const COLORREF* src = pPixels + static_cast<size_t>(y) * lWidth;
        for (LONG x = 0; x < lWidth; ++x) {
            // Red is the low byte of a COLORREF: 0x00102030 is written as 0x30, 0x20, 0x10.
            row[3 * x] = static_cast<png_byte>(src[x] & 0xFF);
            row[3 * x + 1] = static_cast<png_byte>((src[x] >> 8) & 0xFF);
            row[3 * x + 2] = static_cast<png_byte>((src[x] >> 16) & 0xFF);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Pushes out what stdio still buffers, so that a full disk is reported here; FileCloser
    // ignores the result of fclose.
    if (std::fflush(file.get()) != 0) {
        if (pError) *pError = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Image* pImage, std::string* pError) {
    std::string error;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        if (pError) *pError = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        if (pError) *pError = "out of memory";
        return false;
    }
    std::vector<png_byte> data;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (pError) *pError = path + ": " + error;
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // These conversions turn gray, palette, 16-bit and alpha input into three bytes per pixel;
    // alpha is dropped, not blended. They must precede png_read_update_info, after which the row
    // size reflects them: 300 bytes for 100 pixels.
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const size_t stride = png_get_rowbytes(png, info);
    data.resize(stride * h);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = data.data() + y * stride;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // The image is touched only after the whole file has decoded, so a failed read leaves the
    // caller's data as it was.
    pImage->lWidth = static_cast<LONG>(w);
    pImage->lHeight = static_cast<LONG>(h);
    pImage->pixels.resize(static_cast<size_t>(w) * h);
    for (png_uint_32 y = 0; y < h; ++y) {
        for (png_uint_32 x = 0; x < w; ++x) {
            const png_byte* p = rows[y] + 3 * x;
            pImage->pixels[static_cast<size_t>(y) * w + x] = RGB(p[0], p[1], p[2]);
        }
    }
    return true;
}

}  // namespace demo
