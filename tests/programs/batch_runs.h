// Whole runs of the compiler and the engine in a scratch installation:
// quocmp in listing mode, quospl in batch mode with the main unit's
// returned values read back, and the listing of a table written.
#pragma once

#include <string>
#include <vector>

#include "base/optable/disasm.h"
#include "compiler/scratch_install.h"

namespace quo::testing {

class BatchRuns : public ScratchInstall {
protected:
    // Compiles in the working directory; the compiler's exit status.
    int compile(const std::string& name, std::string& out, std::vector<std::string> options = {"-ln"})
    {
        options.push_back(name);
        return run(options, out);
    }
    void compile_ok(const std::string& name)
    {
        std::string out;
        ASSERT_EQ(compile(name, out), 0) << out;
    }
    // Runs a program in batch mode; its status, its returned values in values.
    int run_batch(const std::string& name, std::string& out, std::vector<std::string>& values)
    {
        fs::remove(root_ / "values.txt");
        int status = run_program("quospl", {"-b", "-p", (root_ / "values.txt").string(), name}, out);
        values.clear();
        std::istringstream in(read_all(root_ / "values.txt"));
        for (std::string line; std::getline(in, line);)
            values.push_back(line);
        return status;
    }
    std::string listing(const fs::path& table)
    {
        std::string bytes = read_all(table);
        return disassemble_table(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    }
};

}  // namespace quo::testing
