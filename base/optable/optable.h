// The operations-table contract in one include: the header, the operation
// frame and operand positions, the records, and their accessors.
#pragma once

#include "base/optable/access.h"
#include "base/optable/header.h"
#include "base/optable/ops.h"
#include "base/optable/records.h"
