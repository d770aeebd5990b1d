// Windows build only: the PNG interface JUCE's image loader is compiled against, answered by
// ImageStandIns.cpp, which decodes and encodes nothing (the product draws no images, and there
// is no MinGW build of the PNG library to link). JUCE includes this inside its own namespace and
// an extern "C" block, so it declares only plain C types and functions.
#pragma once

#define PNG_LIBPNG_VER_STRING "0-standin"

#define PNG_COLOR_MASK_ALPHA 4
#define PNG_COLOR_TYPE_GRAY 0
#define PNG_COLOR_TYPE_PALETTE 3
#define PNG_COLOR_TYPE_RGB 2
#define PNG_COLOR_TYPE_RGB_ALPHA 6
#define PNG_COLOR_TYPE_GRAY_ALPHA 4
#define PNG_INTERLACE_NONE 0
#define PNG_COMPRESSION_TYPE_BASE 0
#define PNG_FILTER_TYPE_BASE 0
#define PNG_FILLER_AFTER 1
#define PNG_INFO_tRNS 0x0010U

typedef unsigned int png_uint_32;
typedef __SIZE_TYPE__ png_size_t;
typedef unsigned char* png_bytep;
typedef unsigned char** png_bytepp;
typedef const char* png_const_charp;
typedef void* png_voidp;

// JUCE's error callback reads error_ptr; no structure is ever made.
typedef struct png_standin_struct
{
    png_voidp error_ptr;
} png_struct;
typedef png_struct* png_structp;
typedef png_struct** png_structpp;
typedef struct png_standin_info png_info;
typedef png_info* png_infop;
typedef png_info** png_infopp;

typedef struct png_color_8_struct
{
    unsigned char red, green, blue, gray, alpha;
} png_color_8;
typedef png_color_8* png_color_8p;

typedef struct png_color_16_struct
{
    unsigned char index;
    unsigned short red, green, blue, gray;
} png_color_16;
typedef png_color_16* png_color_16p;

typedef void (*png_rw_ptr)(png_structp, png_bytep, png_size_t);
typedef void (*png_flush_ptr)(png_structp);
typedef void (*png_error_ptr)(png_structp, png_const_charp);

// Both always give null: JUCE then reports an empty image or a failed write.
png_structp png_create_read_struct(png_const_charp, png_voidp, png_error_ptr, png_error_ptr);
png_structp png_create_write_struct(png_const_charp, png_voidp, png_error_ptr, png_error_ptr);

// Never reached with a null structure; present so that JUCE's loader links.
png_infop png_create_info_struct(png_structp);
void png_destroy_read_struct(png_structpp, png_infopp, png_infopp);
void png_destroy_write_struct(png_structpp, png_infopp);
png_voidp png_get_io_ptr(png_structp);
void png_set_error_fn(png_structp, png_voidp, png_error_ptr, png_error_ptr);
void png_set_read_fn(png_structp, png_voidp, png_rw_ptr);
void png_set_write_fn(png_structp, png_voidp, png_rw_ptr, png_flush_ptr);
void png_read_info(png_structp, png_infop);
png_uint_32 png_get_IHDR(png_structp, png_infop, png_uint_32*, png_uint_32*, int*, int*, int*, int*, int*);
png_uint_32 png_get_valid(png_structp, png_infop, png_uint_32);
png_uint_32 png_get_tRNS(png_structp, png_infop, png_bytep*, int*, png_color_16p*);
void png_set_strip_16(png_structp);
void png_set_expand(png_structp);
void png_set_gray_to_rgb(png_structp);
void png_set_add_alpha(png_structp, png_uint_32, int);
void png_read_image(png_structp, png_bytepp);
void png_read_end(png_structp, png_infop);
void png_set_IHDR(png_structp, png_infop, png_uint_32, png_uint_32, int, int, int, int, int);
void png_set_sBIT(png_structp, png_infop, png_color_8p);
void png_write_info(png_structp, png_infop);
void png_set_shift(png_structp, png_color_8p);
void png_set_packing(png_structp);
void png_write_rows(png_structp, png_bytepp, png_uint_32);
void png_write_end(png_structp, png_infop);
