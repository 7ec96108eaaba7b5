// Visibility of the layer's internal C++ interface. libzsdk.so is built with hidden
// visibility; classes and functions that backends and tests use from outside the
// library (through the zsdk::internal target) carry ZSDK_INTERNAL. They are not part of
// the exported ZSDK_ interface.
#pragma once

#if defined(__GNUC__)
#define ZSDK_INTERNAL __attribute__((visibility("default")))
#else
#define ZSDK_INTERNAL
#endif
