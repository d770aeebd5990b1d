#pragma once

// QIRO_SANITIZED is 1 in a build under the address, thread or memory sanitizer, where tests check
// behaviour and leave figures (times, memory) alone.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QIRO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QIRO_SANITIZED 1
#endif
#endif
#ifndef QIRO_SANITIZED
#define QIRO_SANITIZED 0
#endif
