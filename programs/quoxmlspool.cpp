// quoxmlspool: prints an XML report on a printer queue, the way the printer
// table's xmlspool option asks for it:
//   quoxmlspool [-P queue] [-c copies] [-f first] [-t last] options report
// The report is turned into HTML through its style sheet and handed to the
// spooler (QUOLP, "lp"). The exit status is 0 when it was printed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/settings.h"
#include "screens/xml_viewer.h"

namespace {

int usage()
{
    std::fprintf(stdout, "Usage: quoxmlspool [-P queue] [-c copies] [-f first] [-t last] options report\n");
    return 255;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string queue, options, report;
    int copies = 1, first = 0, last = 0;
    int i = 1;
    // Every word that starts with '-' is an option: one of the four, each
    // with its value as the next word. Anything else (-h, --help, a value
    // missing) is the usage, never a report's name.
    for (; i < argc && argv[i][0] == '-' && argv[i][1]; i += 2) {
        if (argv[i][2] || i + 1 >= argc)
            return usage();
        const char* value = argv[i + 1];
        switch (argv[i][1]) {
        case 'P': queue = value; break;
        case 'c': copies = std::atoi(value); break;
        case 'f': first = std::atoi(value); break;
        case 't': last = std::atoi(value); break;
        default: return usage();
        }
    }
    if (argc - i == 2) {
        options = argv[i];
        report = argv[i + 1];
    } else if (argc - i == 1) {
        report = argv[i];
    } else {
        return usage();
    }
    quo::init_settings();
    return quo::print_xml_report(report, first, last, queue, copies, options) == 0 ? 0 : 1;
}
