// The ERROR lines a painter's parse writes through the compiler's
// diagnostics, kept for a test to look through: both painters' model
// fixtures take them.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"

namespace quo::testing {

struct painter_errors {
    static std::vector<std::string>& errors()
    {
        static std::vector<std::string> list;
        return list;
    }
    static void record_line(const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        char text[600];
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (std::strstr(text, "ERROR")) errors().push_back(text);
    }
};

}  // namespace quo::testing
