// The flat-file conversion generator: an object for a flat file and a
// procedure that extracts its records, converts every field and inserts or
// updates the records of the chosen objects, appended to the target file.
#include "devtools/gen_state.h"

#include <cctype>
#include <cstring>

#include "base/messages.h"
#include "base/textwin/drawing.h"
#include "base/textwin/keys.h"
#include "base/textwin/screen.h"
#include "base/textwin/windows.h"
#include "devtools/gen_message_numbers.h"

namespace quo {

namespace {

// Asks for a flat file's name, type, error destination and an insert-or-update choice per object,
// then appends a generated conversion procedure to the target file. generate_conversion runs the
// form first, hands its answers to conversion_text, which builds the whole source in one string,
// and passes that string to append_to_target. The chosen objects and fields come from the shared
// generator state and must be in place before the call. The prompts leave what was typed in that
// state's input, so an answer is copied out before the next prompt.
struct conversion_form {
    std::string flat_name;
    char file_type = 'E';  // E external, S sequential, T text, P PRN/Lotus
    char errors = 'D';     // D displayed, S spooled
    std::vector<bool> insert;  // per chosen object; false: update
};

// Decides between plain text and a value that needs conversion: types A and S are copied as
// characters, while other types go through num, julian or time arithmetic when the source is a
// text record.
bool alphanumeric(const gen_field& f) { return f.type == 'A' || f.type == 'S'; }

// One letter of those offered, asked again until given: 1, -7 or the
// abandon code.
int ask_letter_of(win_rec* w, int row, int column, const char* fallback, const char* letters, char& answer)
{
    gen_state& g = gen();
    while (true) {
        const int r = ask_text(w, row, column, 1, fallback);
        if (r < 0)
            return r;
        // An empty answer counts as the fallback letter, and lower case is accepted, so "e" and
        // "E" give the same result.
        const char c = char(std::toupper(static_cast<unsigned char>(g.input.empty() ? fallback[0] : g.input[0])));
        if (std::strchr(letters, c)) {
            answer = c;
            return 1;
        }
        // The flag is cleared before the prompt repeats, so the second asking does not run with
        // take_defaults still set.
        g.take_defaults = false;
    }
}

// The form: true with its answers, false when the developer left it.
bool ask_conversion_form(conversion_form& form)
{
    gen_state& g = gen();
    win_rec* w = gen_popup(9, 14, true);
    if (!w)
        return false;
    print_at(w, 0, 2, 2, message_text(GEN_FLAT_FILE_NAME));
    print_at(w, 0, 3, 2, message_text(GEN_FLAT_FILE_TYPE));
    print_at(w, 0, 4, 2, message_text(GEN_ERRORS_TO));
    print_at(w, 0, 5, 2, message_text(GEN_INSERT_OR_UPDATE));
    // The form has room for three objects, on rows 5 to 7. Objects after the third are not asked
    // about and keep the false set below, which means update.
    const size_t asked = std::min<size_t>(3, g.objects.size());
    for (size_t i = 0; i < asked; ++i)
        print_at(w, 0, 5 + int(i), 38, g.objects[i].name.c_str());
    form.insert.assign(g.objects.size(), false);
    // Steps 0 to 2 ask for name, type and error destination; step 3 + i asks about object i. With
    // two objects there are five steps, and step 4 is asked on row 6.
    const int steps = 3 + int(asked);
    bool done = false;
    for (int step = 0; step < steps;) {
        int r = 0;
        if (step == 0) {
            set_message_fmt("%s", message_text(GEN_FLAT_FILE_HELP));
            r = ask_text_opt(w, 2, 38, 39, "");
            if (r < 0)
                break;
            form.flat_name = g.input;
            ++step;
            continue;
        }
        if (step == 1) {
            set_message_fmt("%s", message_text(GEN_FILE_TYPE_HELP));
            r = ask_letter_of(w, 3, 38, "E", "ESTP", form.file_type);
        } else if (step == 2) {
            r = ask_letter_of(w, 4, 38, "D", "DS", form.errors);
        } else {
            char c = 'I';
            r = ask_letter_of(w, 5 + step - 3, 70, "I", "IU", c);
            if (r == 1)
                form.insert[size_t(step - 3)] = c == 'I';
        }
        if (r == key::up || r == key::left) {
            // Going back from any object's prompt returns to the error destination, so the object
            // choices are then asked again from the first. From steps 1 and 2 it goes back one
            // prompt.
            step = step >= 3 ? 2 : step - 1;
            continue;
        }
        if (r < 0)
            break;
        // Only an answer to the last step sets done. Every break leaves it false, and both ways
        // out reach free_window.
        if (++step == steps)
            done = true;
    }
    free_window(w);
    return done;
}

std::string conversion_text(const conversion_form& form)
{
    const gen_state& g = gen();
    const std::string x = g.objects.empty() ? std::string() : g.objects[0].name;
    const char type = form.file_type;
    const bool text_file = type == 'S' || type == 'T';
    const bool spooled = form.errors == 'S';
    // used holds the fields that form the flat record and get a set statement, one entry per field
    // because higher index values are skipped. keys holds the key fields, which identify a record
    // on the screen and in the error report.
    std::vector<const gen_field*> used, keys;
    for (const gen_field& f : g.fields) {
        if (f.flags & gen_flag::deselected)
            continue;
        if (f.index <= 1)
            used.push_back(&f);
        if (f.flags & gen_flag::key_field)
            keys.push_back(&f);
    }
    std::string out = "\nobject z-" + x + "\n";
    // Type P shares the "type is text" declaration with T. The two differ further down, in the
    // record pictures and in the set statements.
    out += type == 'E' ? "\ttype is external\n\tfile is '"
                       : type == 'S' ? "\ttype is sequential\n\tfile is '" : "\ttype is text\n\tfile is '";
    out += (form.flat_name.empty() ? "z" : form.flat_name) + "'\n\trecord is\n\n";
    for (const gen_field* f : used) {
        const bool many = f->occurrences > 1;
        out += "\tz-" + f->name;
        if (!text_file) {
            if (type == 'P' && alphanumeric(*f)) {
                // The two extra characters leave room for one delimiter on either side of the
                // value, which the set statement for this type cuts off again. A display width of
                // 10 gives pic x(12).
                out += "\t\t\tpic x(" + std::to_string(f->display_width + 2) + ")\n";
                if (many)
                    out += "  occurs " + std::to_string(f->occurrences) + "\n";
            } else {
                out += " \t\tlike " + f->name + "\n";
            }
        } else {
            // Dates and times take six characters, three pairs of digits, whatever their display
            // width is. The substring calls in the set statements depend on this width.
            const int width = f->type == 'D' || f->type == 'T' ? 6 : f->display_width;
            out += "\t\t\tpic x(" + std::to_string(width) + ")";
            if (many)
                out += "   occurs " + std::to_string(f->occurrences);
            out += "\n";
        }
    }
    // The generated loops over repeated fields use i, and the record count uses num-recs, so both
    // are declared ahead of the procedure.
    out += "end\n\nfield i type decimal\nfield num-recs type decimal\n";
    out += "\nprocedure convert-" + x + "\n\tconfirm\n\t\tprompt is '" + message_text(GEN_CONVERT_PROMPT) +
           "'\n\tconfirmed";
    out += "\n\t\topen z-" + x;
    for (const gen_object& o : g.objects)
        out += "\n\t\topen " + o.name;
    out += "\n\t\t\tset num-recs = 0\n";
    if (spooled)
        out += "\t\treport \"convert-" + x + "\"\n";
    out += "\t\textract z-" + x + "\n\t\t\tall\n\t\tdetail\n\t\t\tset num-recs += 1\n\t\t\tdisplay \"Now at :\" @2,1\n";
    // The first key lands on row 2, beside "Now at :", and each further key goes one row lower.
    int v = 2;
    for (const gen_field* f : keys)
        out += "\t\t\tdisplay z-" + f->name + " " + at_text(v++, 10) + "\n";
    for (const gen_field* f : used) {
        const bool many = f->occurrences > 1;
        const std::string i = many ? "[i]" : "";
        const std::string endfor = many ? "\t\t\tendfor\n" : "";
        const std::string z = "z-" + f->name + i;
        // A repeated field is converted element by element: the loop opens here, i supplies the
        // [i] on both sides of the assignment, and endfor closes the loop after it.
        if (many)
            out += "\t\t\tfor i = 1 to " + std::to_string(f->occurrences) + "\n\t";
        out += "\t\t\tset " + f->name + i;
        if (type == 'E' || (type == 'P' && !alphanumeric(*f)))
            out += " = " + z + "\n" + endfor;
        else if (type == 'P')
            out += " = substring(" + z + ",2,strlen(" + z + ") - 1)\n " + endfor;
        else if (alphanumeric(*f))
            out += " = " + z + "\n" + endfor;
        else if (f->type == 'D')
            out += " = \n\t\t\t\tjulian(num(substring(" + z + ",1,2)),\n\t\t\t\tnum(substring(" + z +
                   ",3,4)),\n\t\t\t\tnum(substring(" + z + ",5,6)))\n" + endfor;
        else if (f->type == 'T')
            out += " = \n\t\t\t(num(substring(" + z + ",1,2)) * 3600) + \n\t\t\t(num(substring(" + z +
                   ",3,4)) * 60) + \n\t\t\t(num(substring(" + z + ",5,6)))\n" + endfor;
        else
            out += " = num(" + z + ")\n" + endfor;
    }
    for (size_t k = 0; k < g.objects.size(); ++k) {
        const std::string& name = g.objects[k].name;
        // form.insert is indexed like g.objects, so the two must have the same length; the form
        // sizes it that way. An update is preceded by a get of the same object.
        out += form.insert[k] ? "\t\t\tinsert " + name : "\t\t\tget " + name + "\n\t\t\tupdate " + name;
        out += "\n\t\t\t\ton error ";
        if (!spooled) {
            out += "\n\t\t\t\tmessage '" + std::string(message_text(GEN_ERROR_INSERTING)) + name + "'\n\t\t\t\tendon\n";
        } else {
            out += "\n\t\t\t\tprint '" + std::string(message_text(GEN_ERROR_INSERTING)) + name + "'\n";
            for (const gen_field* f : keys)
                out += "\t\t\t\tprint " + f->name + "\n";
            out += "\t\t\t\tendon\n";
        }
    }
    out += "\t\tend-extract\n\t\tdisplay num-recs @23,1 pic 9(7)\n\t\tdisplay \"records added to " + x +
           "\" @23,9\n\t\tpause\n";
    out += "\t\tclose z-" + x;
    for (const gen_object& o : g.objects)
        out += "\n\t\tclose " + o.name;
    // This closes the report opened before the extract, so both lines depend on the same spooled
    // test.
    if (spooled)
        out += "\n\t\treport finished";
    // The rule after the procedure is a comment, which must begin a word
    // of its own.
    out += "\n\tendconfirm\nendprocedure //" + std::string(62, '-') + "\n\n";
    return out;
}

}  // namespace

// Returns 0 when the form was left, with nothing appended, and 1 once it was completed. The 1 does
// not tell whether the append worked; the message naming the target appears only if it did.
int generate_conversion()
{
    gen_state& g = gen();
    conversion_form form;
    if (!ask_conversion_form(form))
        return 0;
    const std::string x = g.objects.empty() ? std::string() : g.objects[0].name;
    if (append_to_target(conversion_text(form)))
        show_message_ack("%s '%s-%s' %s '%s'", message_text(GEN_PROCEDURE_WORD), message_text(GEN_CONVERT_WORD),
                         x.c_str(), message_text(GEN_ADDED_TO), g.target_name.c_str());
    close_target_file();
    return 1;
}

}  // namespace quo
