#include "reportpaint/sections.h"

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "reportpaint/body.h"
#include "reportpaint/canvas.h"
#include "reportpaint/message_numbers.h"
#include "reportpaint/model.h"
#include "reportpaint/work_files.h"

namespace quo {

int paint_section(int mode)
{
    rpaint_state& rp = rpaint();
    rp.paint_mode = mode;
    if (!load_group_lines()) return -1;
    rp.reporting = mode == 5 ? 0 : 1;
    const int body = parse_group_body();
    rp.reporting = 0;
    if (!body) {
        rp.loaded = false;
        return 0;
    }
    canvas().margin = rp.margin;
    canvas().changed = false;
    const int result = paint_group();
    if (result == 1) write_back_group();
    rp.loaded = false;
    rp.redraw = 1;
    return 1;
}

int section_list()
{
    rpaint_state& rp = rpaint();
    if (rp.groups.empty()) {
        show_message_ack("%s", message_text(RP_NO_SECTIONS));
        return 0;
    }
    win_rec* w = screen().std_window;
    int cursor = 0;
    for (;;) {
        clear_std_window();
        for (size_t i = 0; i < rp.groups.size() && i < 15; ++i)
            print_at(w, int(i) == cursor ? 0x40020 : 0, 2 + int(i), 7, rp.groups[i].head.c_str());
        print_at(w, 0, 20, 2, message_text(RP_SECTION_KEYS));
        const int key = wait_key(w);
        if (key == -1) return 0;
        if (key == -7 && cursor > 0) --cursor;
        if (key == -8 && cursor + 1 < int(rp.groups.size())) ++cursor;
        if (key == '\r' || key == '\n' || key == -3) {
            rp.current = cursor;
            rp.whole_report = false;
            rp.repeat_factor = 1;
            paint_section(3);
            if (cursor >= int(rp.groups.size())) cursor = 0;
        }
    }
}

int paint_group()
{
    // The keys: Z Z saves and leaves, Home leaves.
    win_rec* w = screen().std_window;
    for (;;) {
        const int key = wait_key(w);
        if (key == -1 || key == -2) return 0;
        if (key == 'Z' && wait_key(w) == 'Z') return canvas().changed ? 1 : 0;
    }
}

}  // namespace quo
