// libarchive's C interface, declared inside the namespace la.
//
// libarchive names its handle type "struct archive" in the global namespace,
// which cannot live beside our namespace archive. Declaring the C interface
// inside a namespace keeps the C linkage (the functions are the same
// symbols) and gives the types the names la::archive and la::archive_entry.
// The system headers it pulls in are included first, outside the namespace,
// so that their include guards keep them out of it.
#pragma once

#include <inttypes.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <wchar.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace la
{
#include <archive.h>
#include <archive_entry.h>
} // namespace la
