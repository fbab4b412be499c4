// The sockets library as the program calls it: start-up, host name, host
// look-up and address text.
#pragma once

#include "platform/core.h"

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi))) << 8))

#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSAEFAULT 10014
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define SOCKET_ERROR (-1)
#define AF_INET_DEVICE 2

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};

// The host entry. Addresses in h_addr_list are 4 bytes each, network order.
struct HOSTENT {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};

// An IPv4 address in network byte order.
struct IN_ADDR {
  ULONG s_addr;
};

int WSAStartup(WORD wVersionRequested, WSADATA* lpWSAData);
int WSACleanup(void);
int gethostname(char* name, int namelen);
HOSTENT* gethostbyname(const char* name);
char* inet_ntoa(IN_ADDR in);
