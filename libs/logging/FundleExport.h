/*
 * Makes marked symbols visible outside the shared library while it is being built, and expands to
 * nothing for code that uses it.
 */
#pragma once

#if defined(FUNDLE_BUILD)
#  define FUNDLE_EXPORT __attribute__((visibility("default")))
#else
#  define FUNDLE_EXPORT
#endif
