/*
 * Gives marked symbols default visibility when QUILLON_MSC_BUILD is defined, otherwise adds
 * nothing.
 */
#pragma once

#if defined(QUILLON_MSC_BUILD)
#  define MSC_EXPORT __attribute__((visibility("default")))
#else
#  define MSC_EXPORT
#endif
