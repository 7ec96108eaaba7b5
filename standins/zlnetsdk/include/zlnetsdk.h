/* zlnetsdk: the device library of protocol-6 recorders and cameras.
 *
 * After a failed call, ZLNET_GetLastError holds the reason; it is kept per calling thread. Records
 * are little-endian; pointer-free records have the exact sizes given below, and their texts are
 * NUL-terminated within their fields.
 */
#ifndef ZLNETSDK_H
#define ZLNETSDK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZLNET_API __attribute__((visibility("default")))

/* Ordinal numbers of the entry points, by which the device library's callers know them. */
enum ZlnetOrdinal
{
    ZLNET_ORD_GET_LAST_ERROR = 90,  /* ZLNET_GetLastError */
    ZLNET_ORD_SEARCH_DEVICES = 134, /* ZLNET_SearchDevices */
};

/* Error numbers of ZLNET_GetLastError. */
#define ZLNET_OK 0u
#define ZLNET_ERR_NETWORK 0x80000002u      /* the LAN could not be reached */
#define ZLNET_ERR_BAD_ARGUMENT 0x80000007u /* a null buffer or length */

/* One device found by ZLNET_SearchDevices (156 bytes). */
typedef struct ZlnetSearchRecord
{
    char ip[16];           /* 0: IPv4 address, dotted text */
    int32_t port;          /* 16 */
    uint8_t reserved1[4];  /* 20 */
    char netmask[16];      /* 24 */
    char gateway[16];      /* 40 */
    char mac[20];          /* 56: "aa:bb:cc:dd:ee:ff" */
    uint8_t reserved2[80]; /* 76 */
} ZlnetSearchRecord;

/* The error of the last failed call on the calling thread. */
ZLNET_API uint32_t ZLNET_GetLastError(void);

/* Searches the LAN for up to waitMs and writes one record per device found into buffer, as many
 * whole records as fit in size bytes; *returnedLength = the bytes written. Non-zero: done (also
 * when nothing was found); 0: failed, last error set. */
ZLNET_API int32_t ZLNET_SearchDevices(char* buffer, int32_t size, int32_t* returnedLength, int32_t waitMs);

#ifdef __cplusplus
}
#endif

#endif /* ZLNETSDK_H */
