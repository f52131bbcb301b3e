// Until the pop-up windows are built on the text windows, a message with OK
// is the front end's message box.
#include <cstdio>

#include "base/textwin/frontend.h"
#include "base/textwin/popups.h"

namespace quo {

int popup_message(const char* title, const char* text)
{
    front_end* fe = installed_front_end();
    if (!fe) {
        // No front end to show it: the message is not lost.
        std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
        return 0;
    }
    fe->message_box(title, text);
    return 0;
}

}  // namespace quo
