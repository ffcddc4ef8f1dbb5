/* Shared definitions of the kit's public C headers: export marking and C linkage. */
#ifndef ORVDEFS_H
#define ORVDEFS_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define ORV_API __declspec(dllexport)
#else
#define ORV_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define ORV_BEGIN_C extern "C" {
#define ORV_END_C }
#define ORV_NOEXCEPT noexcept
#else
#define ORV_BEGIN_C
#define ORV_END_C
#define ORV_NOEXCEPT
#endif

#endif
