#include "reportpaint/ui.h"

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/entry.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "reportpaint/message_numbers.h"

namespace quo {

int ask_paint_with_errors()
{
    win_rec* w = screen().std_window;
    print_at(w, 0, 22, 0, message_text(RP_PAINT_WITH_ERRORS));
    char answer[4] = "N";
    const int n = accept_text(w, 0, 22, 49, answer, 1);
    clear_window_area(w, 22, 0, 1, 80, 1);
    return n > 0 && (answer[0] == 'y' || answer[0] == 'Y') ? 1 : 0;
}

}  // namespace quo
