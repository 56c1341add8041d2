/*
 * Gives marked classes default symbol visibility when LATTAN_BUILD is defined.
 */
#pragma once

#if defined(LATTAN_BUILD)
#  define LATTAN_EXPORT __attribute__((visibility("default")))
#else
#  define LATTAN_EXPORT
#endif
