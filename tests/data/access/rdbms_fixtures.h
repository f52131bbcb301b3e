// Helpers of the relational method's tests.
#pragma once

#include "data/access/filedef.h"
#include "fixtures.h"

namespace quo::test {

// One access-method call on a test definition, through file_io as the
// system's own tables make it.
inline int io_def(definition& d, int op, uint32_t flags, int keyno, void* buffer, int handle = -1)
{
    return file_io(op, flags, handle, buffer, 0, nullptr, keyno, d.buf);
}

}  // namespace quo::test
