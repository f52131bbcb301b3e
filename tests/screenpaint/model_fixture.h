// A block's lines in the painter's model, with the scanner, the analysis
// and the parse state reset around each case: for the scanner, parser,
// expression and rewriting tables, which run without a window.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "screenpaint/paintkit/painter_errors.h"
#include "screenpaint/block_parser.h"
#include "screenpaint/canvas.h"
#include "screenpaint/cell_map.h"
#include "screenpaint/chooser.h"
#include "screenpaint/lines.h"
#include "screenpaint/model.h"
#include "screenpaint/painter.h"
#include "screenpaint/paintkit/expr_analysis.h"
#include "screenpaint/paint_diag.h"
#include "screenpaint/scanner.h"
#include "screenpaint/statements.h"
#include "screenpaint/work_files.h"

namespace quo::testing {

class PaintModel : public ::testing::Test, protected painter_errors {
protected:
    void SetUp() override
    {
        use_painter_messages();
        reset();
    }
    void TearDown() override { reset(); }

    static void reset()
    {
        reset_painter_run();
        errors().clear();
    }

    static void record_errors() { diag().output = record_line; }

    // The lines of one block, which is the current one.
    void load(const std::string& text, int16_t kind = block_kind::screen)
    {
        model().lines = split_lines(text, false);
        block_rec b;
        b.name = "b";
        b.start_line = 1;
        b.flags = kind;
        model().blocks = {b};
        model().current = 0;
    }

    std::string text() const { return join_lines(model().lines, false); }

    // The tokens of a text in memory mode: their texts.
    std::vector<std::string> tokens(const std::string& source)
    {
        load(source);
        rewind_lines();
        std::vector<std::string> out;
        for (;;) {
            const uint32_t code = read_token();
            if (code == tok::end) break;
            out.push_back(token());
            accept_word();
        }
        return out;
    }
};

}  // namespace quo::testing
