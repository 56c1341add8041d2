// Precompiled once per tree for the tests' own sources: GoogleTest and the
// Qt headers the libraries' header holds. QtTest stays out: what it declares
// depends on which Qt modules a test links.
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include "QtHeaders.h"
