/*
 * Gives marked symbols default visibility when PANOVA_BUILD is defined; otherwise the macro is
 * empty.
 */
#pragma once

#if defined(PANOVA_BUILD)
#  define PANOVA_EXPORT __attribute__((visibility("default")))
#else
#  define PANOVA_EXPORT
#endif
