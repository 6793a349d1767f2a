// The common headers and the test framework, compiled once for every test program.
#pragma once

#include "Common.h"

#include <gtest/gtest.h>
