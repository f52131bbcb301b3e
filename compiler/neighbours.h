// What these statement compilers use of the compilers built beside them:
// objects and record-lock scopes (compiler/objects.h, compiler/locks.h),
// the accepted fields of the ACCEPT statement (compiler/accept.h), and the
// select a PRIMARY screen is driven through (compiler/select.h).
#pragma once

#include "compiler/accept.h"
#include "compiler/locks.h"
#include "compiler/objects.h"
#include "compiler/select.h"
