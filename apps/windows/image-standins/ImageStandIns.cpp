// The PNG and JPEG functions JUCE's image loaders call, for the Windows build: no image is ever
// decoded or encoded. PNG structures are never made, so JUCE gives up at once. For JPEG, JUCE
// makes its structure and a source manager before reading; reading the header then reports a
// fatal error through JUCE's own handler, which makes it give an empty image.

#include <cstdlib>

extern "C" {
#include "jpeglib.h"
#include "png.h"
}

namespace
{
// Takes ownership of block: it goes into the first empty slot of the structure, to be freed by
// freeCommon, so callers must not free it themselves. With all four slots in use, a fifth block is
// freed here and the caller gets null.
void* keepBlock(j_common_ptr info, void* block)
{
    if (block == nullptr)
        return nullptr;
    for (auto*& slot : info->standin_blocks)
        if (slot == nullptr)
            return slot = block;
    std::free(block);
    return nullptr;
}

// The pool argument is ignored, so permanent and per-image blocks alike live until the structure
// is destroyed. The memory comes zeroed.
void* allocSmall(j_common_ptr info, int, size_t size)
{
    return keepBlock(info, std::calloc(1, size));
}

// One block holds both the row pointers and the samples, so a whole array uses a single slot.
// Width is in bytes, as a sample is one byte.
JSAMPARRAY allocRows(j_common_ptr info, int, JDIMENSION width, JDIMENSION rows)
{
    // With 8-byte pointers, 2 rows of width 3 take 16 + 6 = 22 bytes; row 0 then starts at offset
    // 16 and row 1 at 19.
    auto* block = static_cast<unsigned char*>(std::calloc(1, rows * sizeof(JSAMPROW) + size_t(rows) * width));
    // On failure keepBlock has already freed the block, so it must not be touched after this.
    if (keepBlock(info, block) == nullptr)
        return nullptr;
    auto* rowPointers = reinterpret_cast<JSAMPARRAY>(block);
    for (JDIMENSION r = 0; r < rows; ++r)
        rowPointers[r] = block + rows * sizeof(JSAMPROW) + size_t(r) * width;
    return rowPointers;
}

jpeg_memory_mgr memoryManager { allocSmall, allocRows };

// Must run before the first allocation: keepBlock looks for null slots and freeCommon frees
// whatever they hold. The err field is left alone, so a handler installed before creation still
// works.
void startCommon(j_common_ptr info)
{
    info->mem = &memoryManager;
    for (auto*& slot : info->standin_blocks)
        slot = nullptr;
}

void freeCommon(j_common_ptr info)
{
    for (auto*& slot : info->standin_blocks)
    {
        std::free(slot);
        // Cleared so that destroying the same structure twice frees nothing twice.
        slot = nullptr;
    }
}

// If there is no handler, or the handler returns, control comes back here and the caller goes on
// to its own return value.
void fail(j_common_ptr info)
{
    if (info->err != nullptr && info->err->error_exit != nullptr)
        info->err->error_exit(info);
}
} // namespace

extern "C" {

png_structp png_create_read_struct(png_const_charp, png_voidp, png_error_ptr, png_error_ptr) { return nullptr; }
png_structp png_create_write_struct(png_const_charp, png_voidp, png_error_ptr, png_error_ptr) { return nullptr; }
png_infop png_create_info_struct(png_structp) { return nullptr; }
void png_destroy_read_struct(png_structpp, png_infopp, png_infopp) {}
void png_destroy_write_struct(png_structpp, png_infopp) {}
png_voidp png_get_io_ptr(png_structp) { return nullptr; }
void png_set_error_fn(png_structp, png_voidp, png_error_ptr, png_error_ptr) {}
void png_set_read_fn(png_structp, png_voidp, png_rw_ptr) {}
void png_set_write_fn(png_structp, png_voidp, png_rw_ptr, png_flush_ptr) {}
void png_read_info(png_structp, png_infop) {}
// The output pointers are never written, so the caller's variables keep their values.
png_uint_32 png_get_IHDR(png_structp, png_infop, png_uint_32*, png_uint_32*, int*, int*, int*, int*, int*) { return 0; }
png_uint_32 png_get_valid(png_structp, png_infop, png_uint_32) { return 0; }
png_uint_32 png_get_tRNS(png_structp, png_infop, png_bytep*, int*, png_color_16p*) { return 0; }
void png_set_strip_16(png_structp) {}
void png_set_expand(png_structp) {}
void png_set_gray_to_rgb(png_structp) {}
void png_set_add_alpha(png_structp, png_uint_32, int) {}
void png_read_image(png_structp, png_bytepp) {}
void png_read_end(png_structp, png_infop) {}
void png_set_IHDR(png_structp, png_infop, png_uint_32, png_uint_32, int, int, int, int, int) {}
void png_set_sBIT(png_structp, png_infop, png_color_8p) {}
void png_write_info(png_structp, png_infop) {}
void png_set_shift(png_structp, png_color_8p) {}
void png_set_packing(png_structp) {}
void png_write_rows(png_structp, png_bytepp, png_uint_32) {}
void png_write_end(png_structp, png_infop) {}

void jpeg_create_decompress(j_decompress_ptr info)
{
    startCommon(reinterpret_cast<j_common_ptr>(info));
    // Any source has to be set after creation, since this clears it.
    info->src = nullptr;
    info->output_width = info->output_height = 0;
}

void jpeg_create_compress(j_compress_ptr info)
{
    startCommon(reinterpret_cast<j_common_ptr>(info));
    info->next_scanline = 0;
}

void jpeg_destroy_decompress(j_decompress_ptr info) { freeCommon(reinterpret_cast<j_common_ptr>(info)); }
void jpeg_destroy_compress(j_compress_ptr info) { freeCommon(reinterpret_cast<j_common_ptr>(info)); }

int jpeg_read_header(j_decompress_ptr info, boolean)
{
    fail(reinterpret_cast<j_common_ptr>(info));
    return 0;
}

void jpeg_calc_output_dimensions(j_decompress_ptr info) { fail(reinterpret_cast<j_common_ptr>(info)); }
boolean jpeg_start_decompress(j_decompress_ptr) { return FALSE; }
// Reports zero rows and leaves the caller's row buffers untouched.
JDIMENSION jpeg_read_scanlines(j_decompress_ptr info, JSAMPARRAY, JDIMENSION)
{
    fail(reinterpret_cast<j_common_ptr>(info));
    return 0;
}
boolean jpeg_finish_decompress(j_decompress_ptr) { return FALSE; }
boolean jpeg_resync_to_restart(j_decompress_ptr, int) { return FALSE; }

void jpeg_set_defaults(j_compress_ptr) {}
void jpeg_set_quality(j_compress_ptr, int, boolean) {}
// Every line counts as written at once, so JUCE's write loop ends without writing anything.
void jpeg_start_compress(j_compress_ptr info, boolean) { info->next_scanline = info->image_height; }
JDIMENSION jpeg_write_scanlines(j_compress_ptr info, JSAMPARRAY, JDIMENSION lines)
{
    // Claims all the lines without reading them, so a loop that runs until next_scanline reaches
    // image_height still advances.
    info->next_scanline += lines;
    return lines;
}
void jpeg_finish_compress(j_compress_ptr) {}

} // extern "C"
