// Serial ports: the device control block, the time-outs and the calls that set a
// port up (SetCommState, SetupComm, SetCommTimeouts, PurgeComm) over termios.
// CreateFileA opens "COM1" to "COM8" (the device paths of the settings M63_COM1 to
// M63_COM8, by default /dev/ttyS0 to /dev/ttyS7) or a terminal's device path,
// exclusively; ReadFile and WriteFile then keep the Windows time-out rules.
#pragma once

#include "LastError.h"
#include "WinTypes.h"

struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
typedef DCB* LPDCB;

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
typedef COMMTIMEOUTS* LPCOMMTIMEOUTS;

enum : DWORD {
    CBR_110 = 110,
    CBR_300 = 300,
    CBR_600 = 600,
    CBR_1200 = 1200,
    CBR_2400 = 2400,
    CBR_4800 = 4800,
    CBR_9600 = 9600,
    CBR_19200 = 19200,
    CBR_38400 = 38400,
    CBR_57600 = 57600,
    CBR_115200 = 115200,
};

enum : BYTE {
    NOPARITY = 0,
    ODDPARITY = 1,
    EVENPARITY = 2,
    MARKPARITY = 3,
    SPACEPARITY = 4,
    ONESTOPBIT = 0,
    ONE5STOPBITS = 1,
    TWOSTOPBITS = 2,
};

enum : DWORD {
    DTR_CONTROL_DISABLE = 0,
    DTR_CONTROL_ENABLE = 1,
    DTR_CONTROL_HANDSHAKE = 2,
    RTS_CONTROL_DISABLE = 0,
    RTS_CONTROL_ENABLE = 1,
    RTS_CONTROL_HANDSHAKE = 2,
    RTS_CONTROL_TOGGLE = 3,
};

enum : DWORD {
    PURGE_TXABORT = 0x1,
    PURGE_RXABORT = 0x2,
    PURGE_TXCLEAR = 0x4,
    PURGE_RXCLEAR = 0x8,
};

#ifndef MAXDWORD
#define MAXDWORD 0xFFFFFFFFu
#endif

BOOL GetCommState(HANDLE file, LPDCB dcb);
// Refuses (ERROR_INVALID_PARAMETER) a baud rate, byte size, parity or stop-bit
// count the port cannot take. DTR and RTS are set as asked where the port has
// modem lines; a pseudo-terminal has none and ignores them.
BOOL SetCommState(HANDLE file, LPDCB dcb);
// The driver's queues: accepted, the system sizes its own.
BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue);
BOOL GetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts);
BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts);
BOOL PurgeComm(HANDLE file, DWORD flags);
