#pragma once

// Marks a hot per-sample or per-bin function for a second, processor-specific version (AVX2
// with fused multiply-adds, four doubles at a time), chosen once at load time where the
// compiler and loader support it; elsewhere it marks nothing and the portable version runs.
// Sanitizer builds get the portable version only: the loader runs the version chooser before
// the sanitizer's runtime is up, and an instrumented chooser crashes there.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) \
    && !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define QIRO_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define QIRO_VECTOR_CLONES
#endif
