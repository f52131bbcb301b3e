// Helpers of the relational method's tests.
#pragma once

#include "data/access/filedef.h"
#include "fixtures.h"

namespace quo::test {

// Under AddressSanitizer the roads through the SQLite ODBC driver are left
// out: the driver manager unloads the driver with its DSN settings still
// allocated, and LeakSanitizer, which cannot name an unloaded library,
// fails the process for them.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sqlite_driver_leak_checked = true;
#else
inline constexpr bool sqlite_driver_leak_checked = false;
#endif

// One access-method call on a test definition, through file_io as the
// system's own tables make it.
inline int io_def(definition& d, int op, uint32_t flags, int keyno, void* buffer, int handle = -1)
{
    return file_io(op, flags, handle, buffer, 0, nullptr, keyno, d.buf);
}

}  // namespace quo::test
