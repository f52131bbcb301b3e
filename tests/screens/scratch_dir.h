// A scratch directory for the report tests, removed at the end.
#pragma once

#include "compiler/scratch_install.h"

namespace quo::testing {

class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quoreports_XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

}  // namespace quo::testing
