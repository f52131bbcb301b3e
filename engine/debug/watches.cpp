// Breakpoints and watch fields: two lists of the current program's
// debugging environment. The executor asks is_breakpoint at every
// statement; the command loop tests the watch fields when it is entered to
// look at a statement and refreshes them when execution goes on.
#include "engine/debug/debugger.h"

#include "base/pictures.h"
#include "base/values/stack.h"
#include "base/verbs.h"
#include "engine/code.h"
#include "engine/run_state.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace quo {

namespace {

struct watch_operator {
    const char* word;
    uint16_t op;
};
// The typed word must equal an entry in full, so "<" is not mistaken for the start of "<=". Order
// matters for the way back: "!=" comes before "<>", so it is the spelling shown for not equal.
constexpr watch_operator watch_operators[] = {
    {"=", VERB_EQUAL},          {"!=", VERB_NOT_EQUAL}, {"<>", VERB_NOT_EQUAL}, {"<", VERB_LESS},
    {"<=", VERB_LESS_EQUAL},    {">", VERB_GREATER},    {">=", VERB_GREATER_EQUAL},
};

// A field named by a watch command: the field, its unit and frame when it
// is local, and the element.
struct named_field {
    uint32_t field = 0;
    // 0 for a global field.
    uint32_t unit = 0;
    activation* frame = nullptr;
    // Counted from 1; 0 means a single field named without a subscript.
    int16_t subscript = 0;
};

// Names the field of a watch text: the name runs to the first blank or
// "[", a local field of the browsed unit before a global one, then the
// optional subscript. rest gets the text after it. False after a message.
bool name_watch_field(const std::string& text, bool need_storage, named_field& out, std::string& rest)
{
    const size_t end = std::min(text.find_first_of(" ["), text.size());
    const std::string name = lowered(text.substr(0, end));
    bool local = false;
    // Unlike a field shown from the command loop, a watched one is looked up in the browsed unit,
    // so a watch can be named while looking at a unit other than the innermost.
    const uint32_t field = find_field_by_name(debugger().browsed_unit, name, local);
    if (!field) {
        debug_message("Field name not found");
        return false;
    }
    const uint8_t* f = code_at(field, op_field::size);
    const bool has_storage = u24_at(f, op_field::value) != 0;
    activation* frame = local ? activation_of(debugger().browsed_unit) : nullptr;
    // A local field has a place only while its unit is active. Clearing a watch does not ask for
    // storage, because it only has to recognise the entry.
    if (need_storage && (!has_storage || (local && !frame))) {
        debug_message("No storage space allocated for field");
        return false;
    }
    const int occurs = std::max<int>(u16_at(f, op_field::occurs), 1);
    // A repeating field named without a subscript means its first element.
    int subscript = occurs > 1 ? 1 : 0;
    size_t i = end;
    if (i < text.size() && text[i] == '[') {
        subscript = read_subscript(text, i, occurs);
        if (subscript == 0) return false;
    }
    rest = text.substr(skip_blanks(text, i));
    // The result is filled in only after every check has passed.
    out.field = field;
    out.unit = local ? debugger().browsed_unit : 0;
    out.frame = frame;
    out.subscript = int16_t(subscript);
    return true;
}

// Operator, value and frame are left out of the comparison, so an element has one watch at a time,
// and a watch is recognised even when its unit has been entered again.
bool same_watch(const watch_field& w, const named_field& n)
{
    return w.unit == n.unit && w.field == n.field && w.subscript == n.subscript;
}

// The element compared with the watched value, byte by byte.
bool watch_fires(const watch_field& w)
{
    const uint8_t* element = watched_element(w);
    if (!element || w.value.empty()) return false;
    const int c = std::memcmp(element, w.value.data(), w.value.size());
    switch (w.op) {
    // Operator 0 is a watch without a condition; like not equal, it fires when the element differs
    // from the kept value.
    case 0:
    case VERB_NOT_EQUAL: return c != 0;
    case VERB_EQUAL: return c == 0;
    case VERB_LESS: return c < 0;
    case VERB_LESS_EQUAL: return c <= 0;
    case VERB_GREATER: return c > 0;
    case VERB_GREATER_EQUAL: return c >= 0;
    default: return false;
    }
}

// Compares addresses only and does not look into the frame, so it can be asked about an activation
// that no longer exists.
bool in_activation_chain(const activation* frame)
{
    for (const activation* a = rs().current_activation; a; a = a->previous)
        if (a == frame) return true;
    return false;
}

}  // namespace

// Returns the first spelling in the table, and an empty text for a watch without a condition.
const char* watch_operator_word(uint16_t op)
{
    for (const watch_operator& w : watch_operators)
        if (w.op == op) return w.word;
    return "";
}

const uint8_t* watched_element(const watch_field& w)
{
    // Subscripts count from 1 and elements from 0; both 0 and 1 lead to the first element.
    return element_of(w.field, w.subscript ? w.subscript - 1 : 0, w.frame);
}

// ---- breakpoints ------------------------------------------------------------

int is_breakpoint(uint32_t unit, uint32_t statement, bool remove)
{
    debug_env* env = current_debug_env();
    if (!env) return 0;
    for (auto it = env->breakpoints.begin(); it != env->breakpoints.end(); ++it) {
        if (it->unit != unit || it->statement != statement) continue;
        if (remove) {
            debugger().step_count = 0;
            if (it->temporary) {
                debugger().browsed_unit = unit;
                debugger().current = statement;
                // The iterator is invalid after this, which is harmless because the function
                // returns without using it again.
                env->breakpoints.erase(it);
            }
        }
        return 1;
    }
    return 0;
}

// Takes its position from the registers, so the user browses to a statement first. Returns 0 only
// without a debugging environment.
int set_breakpoint(bool temporary)
{
    debug_env* env = current_debug_env();
    if (!env) return 0;
    env->breakpoints.push_back({debugger().browsed_unit, debugger().current, temporary});
    return 1;
}

// Removes the first entry at the browsed position, and returns 0 if there is none.
int clear_breakpoint()
{
    debug_env* env = current_debug_env();
    if (!env) return 0;
    for (auto it = env->breakpoints.begin(); it != env->breakpoints.end(); ++it)
        if (it->unit == debugger().browsed_unit && it->statement == debugger().current) {
            env->breakpoints.erase(it);
            return 1;
        }
    return 0;
}

void clear_all_breakpoints()
{
    if (debug_env* env = current_debug_env()) env->breakpoints.clear();
}

// ---- watch fields -------------------------------------------------------------

int set_watch(const std::string& text, bool temporary)
{
    debug_env* env = current_debug_env();
    named_field n;
    std::string rest;
    // name_watch_field has already given the message for a bad name; without an environment the
    // command fails silently.
    if (!env || !name_watch_field(text, true, n, rest)) return 0;
    for (const watch_field& w : env->watches)
        if (same_watch(w, n)) {
            debug_message("Already a watch point");
            return 0;
        }
    const uint8_t* f = code_at(n.field, op_field::size);
    const uint16_t tw = u16_at(f, op_field::type_word);
    const uint8_t kind = f[op_field::type_letter];
    watch_field w;
    w.unit = n.unit;
    w.frame = n.frame;
    w.field = n.field;
    w.temporary = temporary;
    w.subscript = n.subscript;
    // Needs only the field, frame and subscript, so it can be called while the operator and value
    // are still unset.
    const uint8_t* element = watched_element(w);
    if (!element) {
        debug_message("No storage space allocated for field");
        return 0;
    }
    std::string held;  // a typed text, valid until it is popped below
    // For "total >= 100" the rest is ">= 100": the word up to the blank is the operator, and what
    // follows is the value. A condition typed without that blank is rejected as incomplete.
    if (!rest.empty()) {
        const size_t blank = rest.find(' ');
        if (blank == std::string::npos) {
            debug_message("Incomplete watch expression");
            return 0;
        }
        const std::string word = rest.substr(0, blank);
        for (const watch_operator& o : watch_operators)
            if (word == o.word) w.op = o.op;
        if (!w.op) {
            debug_message("No operator supplied");
            return 0;
        }
        const std::string value = rest.substr(skip_blanks(rest, blank));
        if (value.empty()) {
            debug_message("Value must be supplied");
            return 0;
        }
        if (!push_typed_value(value, tw, held)) return 0;
    } else {
        // Without a condition the present value is taken and the operator stays 0, so the watch
        // fires as soon as the field changes.
        empty_stack();
        push_field(element, tw, kind);
    }
    // The value takes the field's own storage form, so that the two compare
    // byte for byte.
    w.value.assign(u16_at(f, op_field::element_size), 0);
    // Typed and copied values pass through the same conversion, so equal values have the same
    // bytes here as in the field.
    pop_to_field(w.value.data(), tw, kind);
    env->watches.push_back(std::move(w));
    return 1;
}

int clear_watch(const std::string& text)
{
    debug_env* env = current_debug_env();
    named_field n;
    std::string rest;
    // Storage is not required, so a watch can still be cleared when its local field has no
    // activation.
    if (!env || !name_watch_field(text, false, n, rest)) return 0;
    for (auto it = env->watches.begin(); it != env->watches.end(); ++it)
        if (same_watch(*it, n)) {
            env->watches.erase(it);
            return 1;
        }
    debug_message("?? Not a watch point");
    return 0;
}

int find_watch(const std::string& text)
{
    debug_env* env = current_debug_env();
    named_field n;
    std::string rest;
    if (!env || !name_watch_field(text, true, n, rest)) return 0;
    return std::any_of(env->watches.begin(), env->watches.end(), [&](const watch_field& w) { return same_watch(w, n); });
}

void clear_all_watches()
{
    if (debug_env* env = current_debug_env()) env->watches.clear();
}

// Counts the watches that fire now and does not change their values; refresh_watches does that
// later. Firing is therefore reported the same way until execution goes on.
int count_fired_watches()
{
    debug_env* env = current_debug_env();
    if (!env) return 0;
    int fired = 0;
    for (auto it = env->watches.begin(); it != env->watches.end();) {
        // Taken before the entry may be erased; erasing from a list leaves the iterators to other
        // entries valid.
        const auto next = std::next(it);
        // Must come before watch_fires, which would read the element through a frame that has
        // ended.
        if (it->frame && !in_activation_chain(it->frame)) {
            env->watches.erase(it);
        } else if (watch_fires(*it)) {
            env->watch_statement = env->last_listed;
            ++fired;
        }
        it = next;
    }
    return fired;
}

// Prepares the watches that fired for further execution. A temporary one is removed and one
// without a condition takes the new value: kept at 5 and changed to 7, it now waits for something
// other than 7. One with a condition keeps its value and fires whenever the condition holds.
void refresh_watches()
{
    debug_env* env = current_debug_env();
    if (!env) return;
    for (auto it = env->watches.begin(); it != env->watches.end();) {
        const auto next = std::next(it);
        if (watch_fires(*it)) {
            if (it->temporary) {
                env->watches.erase(it);
            } else if (it->op == 0) {
                const uint8_t* element = watched_element(*it);
                // The element is known to exist here, because watch_fires returns false without
                // one.
                std::memcpy(it->value.data(), element, it->value.size());
            }
        }
        it = next;
    }
}

void drop_local_watches(activation* a)
{
    // The watches are kept per program, so they are taken from the activation's own program where
    // it has one; the current program may be a different one.
    program_ctx* p = a && a->program ? a->program : rs().current;
    auto* env = p ? static_cast<debug_env*>(p->debug_state) : nullptr;
    if (!env) return;
    // Entries that point to this activation must go before it does, since their frame would
    // otherwise refer to storage that is gone.
    env->watches.remove_if([a](const watch_field& w) { return w.frame == a; });
}

}  // namespace quo
