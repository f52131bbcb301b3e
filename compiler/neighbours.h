// What these statement compilers use of the compilers built beside them:
// objects and record-lock scopes (compiler/objects.h, compiler/locks.h),
// and the accepted fields of the ACCEPT statement, which REFRESH and the
// data-grid displays look at. The last are the least these compilers need;
// the ACCEPT compiler gives them their full behaviour.
#pragma once

#include <cstdint>

#include "compiler/locks.h"
#include "compiler/objects.h"

namespace quo {

// The newest accept-kind op at or before start whose field and object
// prefix match (field 0: the newest at all); 0 when none.
uint32_t find_accept(uint32_t start, uint32_t field, uint32_t object, bool include_hidden);
// A displayed field of a data-grid row that becomes a display-only entry
// field: 0 after its accept op was emitted, -1 when it stays a display item.
int accept_from_display(const uint8_t* display_item);

}  // namespace quo
