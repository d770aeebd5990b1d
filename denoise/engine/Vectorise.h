#pragma once

// Marks a hot per-bin function for a second, processor-specific version (four doubles at a
// time with fused multiply-adds), chosen once at load time where the compiler and loader
// support it; elsewhere it marks nothing and the portable version runs. Not under
// ThreadSanitizer: its instrumented load-time resolvers run before the sanitizer is up.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) \
    && !defined(__SANITIZE_THREAD__)
#define DENOISE_VECTOR_CLONES __attribute__((target_clones("avx2,fma", "default")))
#else
#define DENOISE_VECTOR_CLONES
#endif
