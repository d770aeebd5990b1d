// Windows build only: the JPEG interface JUCE's image loader is compiled against, answered by
// ImageStandIns.cpp: every image fails to decode (JUCE sees its error handler called and gives
// an empty image) and encoding writes nothing. The product draws no images, and there is no
// MinGW build of the JPEG library to link. JUCE includes this inside its own namespace, so it
// declares only plain C types and functions.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef int boolean;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef unsigned int JDIMENSION;
typedef unsigned char JOCTET;
typedef unsigned char JSAMPLE;
typedef JSAMPLE* JSAMPROW;
typedef JSAMPROW* JSAMPARRAY;

#define JPOOL_PERMANENT 0
#define JPOOL_IMAGE 1

typedef enum { JCS_UNKNOWN, JCS_GRAYSCALE, JCS_RGB } J_COLOR_SPACE;
typedef enum { JDCT_ISLOW, JDCT_IFAST, JDCT_FLOAT } J_DCT_METHOD;

struct jpeg_common_struct;
typedef struct jpeg_common_struct* j_common_ptr;
typedef struct jpeg_compress_struct* j_compress_ptr;
typedef struct jpeg_decompress_struct* j_decompress_ptr;

struct jpeg_error_mgr
{
    void (*error_exit)(j_common_ptr);
    void (*emit_message)(j_common_ptr, int);
    void (*output_message)(j_common_ptr);
    void (*format_message)(j_common_ptr, char*);
    void (*reset_error_mgr)(j_common_ptr);
};

struct jpeg_memory_mgr
{
    void* (*alloc_small)(j_common_ptr, int pool, __SIZE_TYPE__ size);
    JSAMPARRAY (*alloc_sarray)(j_common_ptr, int pool, JDIMENSION width, JDIMENSION rows);
};

struct jpeg_source_mgr
{
    const JOCTET* next_input_byte;
    __SIZE_TYPE__ bytes_in_buffer;
    void (*init_source)(j_decompress_ptr);
    boolean (*fill_input_buffer)(j_decompress_ptr);
    void (*skip_input_data)(j_decompress_ptr, long);
    boolean (*resync_to_restart)(j_decompress_ptr, int);
    void (*term_source)(j_decompress_ptr);
};

struct jpeg_destination_mgr
{
    JOCTET* next_output_byte;
    __SIZE_TYPE__ free_in_buffer;
    void (*init_destination)(j_compress_ptr);
    boolean (*empty_output_buffer)(j_compress_ptr);
    void (*term_destination)(j_compress_ptr);
};

// The fields both structures start with; the stand-in keeps its allocations in them.
#define JPEG_STANDIN_COMMON_FIELDS \
    struct jpeg_error_mgr* err;    \
    struct jpeg_memory_mgr* mem;   \
    void* client_data;             \
    void* standin_blocks[4]

struct jpeg_common_struct
{
    JPEG_STANDIN_COMMON_FIELDS;
};

struct jpeg_decompress_struct
{
    JPEG_STANDIN_COMMON_FIELDS;
    struct jpeg_source_mgr* src;
    JDIMENSION output_width;
    JDIMENSION output_height;
    J_COLOR_SPACE out_color_space;
};

struct jpeg_compress_struct
{
    JPEG_STANDIN_COMMON_FIELDS;
    struct jpeg_destination_mgr* dest;
    JDIMENSION image_width;
    JDIMENSION image_height;
    int input_components;
    J_COLOR_SPACE in_color_space;
    boolean write_JFIF_header;
    unsigned short X_density;
    unsigned short Y_density;
    J_DCT_METHOD dct_method;
    boolean optimize_coding;
    JDIMENSION next_scanline;
};

void jpeg_create_decompress(j_decompress_ptr);
void jpeg_create_compress(j_compress_ptr);
void jpeg_destroy_decompress(j_decompress_ptr);
void jpeg_destroy_compress(j_compress_ptr);
int jpeg_read_header(j_decompress_ptr, boolean);
void jpeg_calc_output_dimensions(j_decompress_ptr);
boolean jpeg_start_decompress(j_decompress_ptr);
JDIMENSION jpeg_read_scanlines(j_decompress_ptr, JSAMPARRAY, JDIMENSION);
boolean jpeg_finish_decompress(j_decompress_ptr);
boolean jpeg_resync_to_restart(j_decompress_ptr, int);
void jpeg_set_defaults(j_compress_ptr);
void jpeg_set_quality(j_compress_ptr, int, boolean);
void jpeg_start_compress(j_compress_ptr, boolean);
JDIMENSION jpeg_write_scanlines(j_compress_ptr, JSAMPARRAY, JDIMENSION);
void jpeg_finish_compress(j_compress_ptr);

#ifdef __cplusplus
}
#endif
