// The report painter's model with the scanner, the analysis and the
// canvas reset around each case: for the scanner, parser, body walk and
// text update tables, which run without a window.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "screenpaint/paintkit/painter_errors.h"
#include "reportpaint/body.h"
#include "reportpaint/canvas.h"
#include "reportpaint/model.h"
#include "reportpaint/painter.h"
#include "reportpaint/parser.h"
#include "reportpaint/scanner.h"
#include "reportpaint/text_update.h"

namespace quo::testing {

using namespace quo::report;

class ReportModel : public ::testing::Test, protected painter_errors {
protected:
    void SetUp() override
    {
        use_rpaint_messages();
        reset_rpaint_run();
        errors().clear();
        diag().output = record_line;
    }
    void TearDown() override { reset_rpaint_run(); }

    bool reported(const char* text) const
    {
        for (const std::string& e : errors())
            if (e.find(text) != std::string::npos) return true;
        return false;
    }

    // A section's lines, painted as the canvas paints them.
    void load(const std::string& text, bool enquiry = false, int margin = 0)
    {
        rpaint_state& rp = rpaint();
        rp.enquiry_mode = enquiry;
        rp.gl_mode = !enquiry;
        install_rpaint_scanner(enquiry);
        rp.margin = int16_t(margin);
        canvas().margin = margin;
        rp.lines = split_rp_lines(text);
        rp.reporting = 2;
        parse_group_body();
    }
    std::string text() const { return join_rp_lines(rpaint().lines); }
    std::string line(int i) const { return rpaint().lines[size_t(i)].text; }

    // The tokens of a text in memory mode.
    std::vector<std::string> tokens(const std::string& source)
    {
        rpaint().lines = split_rp_lines(source);
        scan_lines(rpaint().lines, true);
        std::vector<std::string> out;
        for (;;) {
            const uint32_t code = rpaint_read_token();
            if (code == rtok::end) break;
            out.push_back(rtoken());
            clear_last_token();
        }
        return out;
    }
};

}  // namespace quo::testing
