/*
 * mbrtu: the records and operation types shared with the panel runtime.
 *
 * The runtime owns PlcDevice and PlcPort and lays them out for a 32-bit
 * Windows process; the offsets below are its interface and are asserted
 * wherever pointers are 32 bits wide. A 64-bit build keeps the same fields
 * in the same order with natural pointer size. Bytes named reserved* belong
 * to the host: the driver never reads or writes them.
 *
 * Valid C and C++.
 */
#ifndef MBRTU_ABI_H
#define MBRTU_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every function that crosses the boundary, in either direction, is cdecl. */
#if defined(_WIN32) && !defined(_WIN64)
#define MBRTU_CALL __cdecl
#else
#define MBRTU_CALL
#endif

#if defined(__cplusplus)
#define MBRTU_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define MBRTU_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* The packed register address crosses the boundary as one 64-bit value:
 * byte 0 station, byte 1 area letter, byte 2 kind, byte 3 bit byte,
 * bytes 4-7 the element number (little-endian in memory). */
typedef uint64_t RegAddressValue;

/* The one failure result of every translator: all 64 bits set. */
#define MBRTU_INVALID_ADDRESS UINT64_C(0xFFFFFFFFFFFFFFFF)

/* Area letters (byte 1 of a register address). */
enum {
    AreaX = 0x58, /* 'X': one bit per element */
    AreaB = 0x42, /* 'B': one 16-bit word per element, served as 'W' */
    AreaW = 0x57, /* 'W': one 16-bit word per element */
    AreaD = 0x44  /* 'D': 32-bit values, two elements each */
};

/* Register kinds (byte 2): ASCII characters, kind "0" is 0x30. */
enum {
    KindCoil = 0x30,
    KindDiscreteInput = 0x31,
    KindInputRegister = 0x33,
    KindHoldingRegister = 0x34,
    KindStationStatus = 0xFF
};

/* The bit byte of an address that names no bit inside a register. */
enum { NoBit = 0xFF };

/* The address record, field by field. Byte k of the record is bits 8k..8k+7
 * of the 64-bit value. */
typedef struct RegAddress {
    uint8_t station;
    uint8_t area;
    uint8_t kind;
    uint8_t bit;
    uint32_t offset;
} RegAddress;

/* The host's register reference, read by the translators. */
typedef struct RegDescriptor {
    uint8_t reserved0[2];
    uint8_t area; /* 2: area letter */
    uint8_t reserved3[2];
    uint8_t station; /* 5: station 1-254; 0 and 255 mean the default */
    uint8_t bit;     /* 6: bit inside a register, 0xFF for none */
    uint8_t reserved7;
    uint32_t offset; /* 8: element number; 0xFFFFFFFF for none */
    uint8_t reserved12[4];
    char typeName[8]; /* 16: zero-filled; 8 characters have no terminator */
} RegDescriptor;

typedef struct PlcDevice PlcDevice;

/* One UTF-16 code unit (wchar_t is 32 bits on Linux). */
#ifdef __cplusplus
typedef char16_t PlcChar16;
#else
typedef uint_least16_t PlcChar16;
#endif
typedef struct PlcPort PlcPort;

/* Win32 HANDLE of the open serial port; a file descriptor on POSIX. */
typedef void* PlcCommHandle;

/* The host's port operations. */
typedef int32_t(MBRTU_CALL* PortPrepareFn)(PlcPort* port, int32_t zero);
typedef int32_t(MBRTU_CALL* PortBracketFn)(PlcPort* port, int32_t open);
typedef int32_t(MBRTU_CALL* PortReceiveFn)(PlcPort* port, int32_t zero, uint8_t* buffer, int32_t expected);
typedef int32_t(MBRTU_CALL* PortSendFn)(PlcPort* port, void* sendBlock, const uint8_t* frame, int32_t length);

struct PlcPort {
    uint8_t reserved00[0x90];
    PlcCommHandle commHandle; /* 0x90 */
    uint8_t reserved94[0x10];
    PortPrepareFn PortPrepare; /* 0xA4: (port, 0), before each batch and each attempt */
    PortBracketFn PortBracket; /* 0xA8: (port, 1) opens a batch, (port, 0) closes it */
    PortReceiveFn PortReceive; /* 0xAC: (port, 0, buffer, n): bytes received, at most n */
    PortSendFn PortSend;       /* 0xB0: (port, sendBlock, frame, n): bytes sent */
};

/* The driver's operations, installed by PLC_Init. */
typedef int32_t(MBRTU_CALL* PlcCloseFn)(PlcDevice* device, uint32_t ignored);
typedef int32_t(MBRTU_CALL* PlcNopFn)(PlcDevice* device, uint32_t ignored1, uint32_t ignored2);
typedef int32_t(MBRTU_CALL* PlcReadWriteFn)(PlcDevice* device, RegAddressValue address, int32_t direction, uint16_t* elements,
                                            int32_t count, uint32_t ignored);
typedef RegAddressValue(MBRTU_CALL* PlcParseAddressFn)(PlcDevice* device, const RegDescriptor* descriptor);
typedef void(MBRTU_CALL* PlcUnusedFn)(void);
typedef int32_t(MBRTU_CALL* PlcInitFn)(PlcDevice* device, uint32_t ignored);

/* Directions of slot 3. */
enum { DirectionRead = 0, DirectionWrite = 1 };

typedef struct DriverOpTable {
    PlcCloseFn close;               /* slot 0: PLC_Close */
    PlcNopFn nop1;                  /* slot 1: PLC_Nop1 */
    PlcNopFn nop2;                  /* slot 2: PLC_Nop2 */
    PlcReadWriteFn readWrite;       /* slot 3: PLC_ReadWrite, or the doubled entry */
    PlcParseAddressFn parseAddress; /* slot 4: the family's translator */
    PlcUnusedFn unused[4];          /* slots 5-8: null */
} DriverOpTable;

enum { DriverOpSlots = 9, StationFaultBytes = 32, ModelNameUnits = 72, SendBlockBytes = 0x20 };

struct PlcDevice {
    PlcChar16 modelName[ModelNameUnits]; /* 0x00: UTF-16, terminated before 0x90 */
    int32_t defaultStation;              /* 0x90 */
    PlcPort* port;                       /* 0x94 */
    uint8_t sendBlock[SendBlockBytes];   /* 0x98: handed to PortSend, never read */
    int32_t retryLimit;                  /* 0xB8 */
    uint8_t reservedBC[0x10];
    uint32_t opTableSize; /* 0xCC: host's table size, size word included */
    DriverOpTable ops;    /* 0xD0 */
    uint8_t reservedF4[4];
    int32_t isOpen;   /* 0xF8 */
    int32_t initDone; /* 0xFC */
    uint8_t reserved100[8];
    void* privateBlock; /* 0x108: the driver's 8-byte block */
    uint8_t reserved10C[0x14];
    uint8_t StationFaultBits[StationFaultBytes]; /* 0x120: bit s%8 of byte s/8 */
};

/* The table as the driver builds it: the size word and the nine slots. */
typedef struct DriverTableImage {
    uint32_t size;
    DriverOpTable ops;
} DriverTableImage;

MBRTU_STATIC_ASSERT(sizeof(RegAddress) == 8, "RegAddress is 8 bytes");
MBRTU_STATIC_ASSERT(sizeof(RegDescriptor) == 24, "RegDescriptor is 24 bytes");

#if UINTPTR_MAX == 0xFFFFFFFFu
#include <stddef.h>
MBRTU_STATIC_ASSERT(offsetof(RegDescriptor, area) == 2, "area");
MBRTU_STATIC_ASSERT(offsetof(RegDescriptor, station) == 5, "station");
MBRTU_STATIC_ASSERT(offsetof(RegDescriptor, bit) == 6, "bit");
MBRTU_STATIC_ASSERT(offsetof(RegDescriptor, offset) == 8, "offset");
MBRTU_STATIC_ASSERT(offsetof(RegDescriptor, typeName) == 16, "typeName");
MBRTU_STATIC_ASSERT(offsetof(RegAddress, station) == 0, "station byte");
MBRTU_STATIC_ASSERT(offsetof(RegAddress, area) == 1, "area byte");
MBRTU_STATIC_ASSERT(offsetof(RegAddress, kind) == 2, "kind byte");
MBRTU_STATIC_ASSERT(offsetof(RegAddress, bit) == 3, "bit byte");
MBRTU_STATIC_ASSERT(offsetof(RegAddress, offset) == 4, "offset");

MBRTU_STATIC_ASSERT(offsetof(PlcPort, commHandle) == 0x90, "commHandle");
MBRTU_STATIC_ASSERT(offsetof(PlcPort, PortPrepare) == 0xA4, "PortPrepare");
MBRTU_STATIC_ASSERT(offsetof(PlcPort, PortBracket) == 0xA8, "PortBracket");
MBRTU_STATIC_ASSERT(offsetof(PlcPort, PortReceive) == 0xAC, "PortReceive");
MBRTU_STATIC_ASSERT(offsetof(PlcPort, PortSend) == 0xB0, "PortSend");
MBRTU_STATIC_ASSERT(sizeof(PlcPort) == 0xB4, "PlcPort is 0xB4 bytes");

MBRTU_STATIC_ASSERT(sizeof(DriverOpTable) == 36, "nine slots");
MBRTU_STATIC_ASSERT(sizeof(DriverTableImage) == 40, "size word and nine slots");
MBRTU_STATIC_ASSERT(offsetof(DriverOpTable, close) == 0x00, "slot 0");
MBRTU_STATIC_ASSERT(offsetof(DriverOpTable, nop1) == 0x04, "slot 1");
MBRTU_STATIC_ASSERT(offsetof(DriverOpTable, nop2) == 0x08, "slot 2");
MBRTU_STATIC_ASSERT(offsetof(DriverOpTable, readWrite) == 0x0C, "slot 3");
MBRTU_STATIC_ASSERT(offsetof(DriverOpTable, parseAddress) == 0x10, "slot 4");
MBRTU_STATIC_ASSERT(offsetof(DriverOpTable, unused) == 0x14, "slots 5-8");

MBRTU_STATIC_ASSERT(offsetof(PlcDevice, modelName) == 0x00, "modelName");
MBRTU_STATIC_ASSERT(offsetof(PlcDevice, defaultStation) == 0x90, "defaultStation");
MBRTU_STATIC_ASSERT(offsetof(PlcDevice, port) == 0x94, "port");
MBRTU_STATIC_ASSERT(offsetof(PlcDevice, sendBlock) == 0x98, "sendBlock");
MBRTU_STATIC_ASSERT(offsetof(PlcDevice, retryLimit) == 0xB8, "retryLimit");
MBRTU_STATIC_ASSERT(offsetof(PlcDevice, opTableSize) == 0xCC, "opTableSize");
MBRTU_STATIC_ASSERT(offsetof(PlcDevice, ops) == 0xD0, "ops");
MBRTU_STATIC_ASSERT(offsetof(PlcDevice, isOpen) == 0xF8, "isOpen");
MBRTU_STATIC_ASSERT(offsetof(PlcDevice, initDone) == 0xFC, "initDone");
MBRTU_STATIC_ASSERT(offsetof(PlcDevice, privateBlock) == 0x108, "privateBlock");
MBRTU_STATIC_ASSERT(offsetof(PlcDevice, StationFaultBits) == 0x120, "StationFaultBits");
MBRTU_STATIC_ASSERT(sizeof(PlcDevice) == 0x140, "PlcDevice is 0x140 bytes");
#endif

/* The library's one export. */
#if defined(_WIN32)
#define MBRTU_EXPORT /* exported by name through mbrtu.def */
#else
#define MBRTU_EXPORT __attribute__((visibility("default")))
#endif

MBRTU_EXPORT int32_t MBRTU_CALL PLC_Init(PlcDevice* device, uint32_t ignored);

/* Packing and unpacking of the 64-bit address, independent of byte order. */
static inline RegAddressValue MbrtuPackAddress(RegAddress a)
{
    return (RegAddressValue)a.station | ((RegAddressValue)a.area << 8) | ((RegAddressValue)a.kind << 16) |
           ((RegAddressValue)a.bit << 24) | ((RegAddressValue)a.offset << 32);
}

static inline RegAddress MbrtuUnpackAddress(RegAddressValue v)
{
    RegAddress a;
    a.station = (uint8_t)v;
    a.area = (uint8_t)(v >> 8);
    a.kind = (uint8_t)(v >> 16);
    a.bit = (uint8_t)(v >> 24);
    a.offset = (uint32_t)(v >> 32);
    return a;
}

#ifdef __cplusplus
}
#endif

#endif /* MBRTU_ABI_H */
