// Compiling 4GL text in the test process: the compiler's state reset, its
// hooks installed, diagnostics collected as text, and the fatal end of a
// compile turned into a C++ exception that the fixture catches.
#pragma once

#include "compiler/driver.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "base/optable/disasm.h"
#include "base/optable/optable.h"
#include "compiler/areas.h"
#include "compiler/diagnostics.h"
#include "compiler/expr.h"
#include "compiler/lexer.h"
#include "compiler/program.h"
#include "compiler/state.h"

namespace quo::testing {

// What a compile's diagnostics wrote.
inline std::string& diag_text()
{
    static std::string text;
    return text;
}

inline void collect_output(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    diag_text() += buffer;
}

struct compile_ended {
    int status;
};

inline void throw_exit(int status) { throw compile_ended{status}; }

// A scratch file with the given text; removed with the object.
class scratch_source {
public:
    explicit scratch_source(const std::string& text)
    {
        char name[] = "/tmp/quocmp_testXXXXXX";
        int fd = ::mkstemp(name);
        path_ = name;
        std::ofstream(path_) << text;
        ::close(fd);
    }
    ~scratch_source() { ::unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class CompileTest : public ::testing::Test {
protected:
    void SetUp() override { reset_all(); }
    void TearDown() override { reset_all(); }

    static void reset_all()
    {
        reset_compiler_run();
        install_compiler_hooks();
        diag_text().clear();
        diag().output = collect_output;
        diag().exit_routine = throw_exit;
    }

    // Compiles a whole program text; false when the compile ended early.
    bool compile(const std::string& text)
    {
        scratch_source src(text);
        EXPECT_EQ(open_source(src.path().c_str()), 0);
        std::snprintf(lexer().source_name, sizeof lexer().source_name, "%s", "test.spl");
        reset_areas();
        try {
            compile_program();
        } catch (const compile_ended&) {
            close_source();
            return false;
        }
        close_source();
        return true;
    }

    int errors() const { return diag().error_count; }
    const uint8_t* code() const { return code_at(0); }
    uint32_t code_size() const { return areas().code_break; }

    // The listing of the main unit's DETAIL chain.
    std::string main_detail() const
    {
        uint32_t unit = u24_at(code(), op_table_header::main_unit);
        return disassemble_chain(code(), code_size(), u24_at(code_at(unit), proc_header::detail_chain));
    }
};

}  // namespace quo::testing
