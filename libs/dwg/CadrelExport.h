/*
 * Makes marked symbols visible outside the library when CADREL_BUILD is defined.
 */
#pragma once

#if defined(CADREL_BUILD)
#  define CADREL_EXPORT __attribute__((visibility("default")))
#else
#  define CADREL_EXPORT
#endif
