/* RSNet: the device library of protocol-7 recorders and cameras.
 *
 * Callbacks run on the library's own threads. Records are little-endian; pointer-free records have
 * the exact sizes given below, and their texts are NUL-terminated within their fields.
 */
#ifndef RSNET_H
#define RSNET_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RSNET_API __attribute__((visibility("default")))

/* --- LAN device search -------------------------------------------------------------------------- */

/* One device found by RSNetSearchDev (260 bytes). */
typedef struct RSNetSearchRecord
{
    char ip[52];           /* 0: IPv4 address, dotted text */
    char netmask[16];      /* 52 */
    char gateway[48];      /* 68 */
    int32_t port;          /* 116: the device's port */
    uint8_t reserved[120]; /* 120 */
    char mac[20];          /* 240: "AA-BB-CC-DD-EE-FF" */
} RSNetSearchRecord;

/* Receives each device (answer 1), then once a null record at the end of the search (answer 0).
 * The record is valid during the call only. */
typedef int32_t (*RSNetSearchCallback)(const RSNetSearchRecord* device, void* user);

/* Parameter block of RSNetSearchDev: callback, user value, and a reserved slot that must be 0. */
typedef struct RSNetSearchParam
{
    RSNetSearchCallback callback;
    void* user;
    uintptr_t reserved;
} RSNetSearchParam;

/* How long a search listens for answers, in milliseconds. */
#define RSNET_SEARCH_TIME_MS 3000

/* Starts a search and returns at once (0: started; -1: a null block or callback). The callback
 * receives every device on a thread of the library, and then the end report (a null record)
 * exactly once, at the latest RSNET_SEARCH_TIME_MS after the start, also when the LAN could not
 * be reached. The block is copied; the user value must stay valid until the end report. */
RSNET_API int32_t RSNetSearchDev(const RSNetSearchParam* param);

#ifdef __cplusplus
}
#endif

#endif /* RSNET_H */
