/*
 * Gives marked symbols default visibility under KERNOVA_BUILD and expands to nothing otherwise.
 */
#pragma once

#if defined(KERNOVA_BUILD)
#  define KERNOVA_EXPORT __attribute__((visibility("default")))
#else
#  define KERNOVA_EXPORT
#endif
