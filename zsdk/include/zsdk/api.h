// Visibility of the exported ZSDK_ functions. The library is built with hidden
// visibility; only what carries ZSDK_API is part of its interface.
#pragma once

#if defined(__GNUC__)
#define ZSDK_API __attribute__((visibility("default")))
#else
#define ZSDK_API
#endif

#ifdef __cplusplus
#define ZSDK_EXTERN_C_BEGIN extern "C" {
#define ZSDK_EXTERN_C_END }
#else
#define ZSDK_EXTERN_C_BEGIN
#define ZSDK_EXTERN_C_END
#endif
