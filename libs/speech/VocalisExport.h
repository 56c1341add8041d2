/*
 * Gives marked functions default visibility while the library itself is built.
 */
#pragma once

#if defined(VOCALIS_BUILD)
#  define VOCALIS_EXPORT __attribute__((visibility("default")))
#else
#  define VOCALIS_EXPORT
#endif
