#pragma once

// <windows.h> without the min/max macros, which break std::min and
// std::numeric_limits<>::max, and without the rarely used parts (among them
// the old winsock.h, which would clash with winsock2.h).
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>
