// Record-lock scopes. A scope's own state says what holds for the objects
// that have no entry in it: 1 nothing is known here (look outwards), 0
// every object is unlocked, -1 unknown (look outwards). An entry's state is
// 1 locked, 0 unlocked or -1 unknown. Only indexed objects (file type I)
// take part: the other access methods keep no record locks worth a warning.
#include "compiler/locks.h"

#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "compiler/objects.h"

namespace quo {

namespace {

struct lock_entry {
    uint32_t object;
    int16_t state;
};

struct lock_scope {
    int16_t state = 1;
    std::vector<lock_entry> entries;

    lock_entry* find(uint32_t object)
    {
        for (lock_entry& e : entries)
            if (e.object == object)
                return &e;
        return nullptr;
    }
};

// The open scopes, innermost last.
std::vector<lock_scope>& scopes()
{
    static std::vector<lock_scope> s;
    return s;
}

bool takes_part(uint32_t object) { return object && object_type(object) == 'I'; }

}  // namespace

void push_lock_scope() { scopes().emplace_back(); }

void pop_lock_scope()
{
    std::vector<lock_scope>& s = scopes();
    if (s.empty())
        return;
    lock_scope closing = std::move(s.back());
    s.pop_back();
    if (s.empty())
        return;
    lock_scope& outer = s.back();
    for (const lock_entry& e : closing.entries) {
        if (e.state == 1)
            continue;
        if (lock_entry* o = outer.find(e.object)) {
            if (o->state == 1)
                o->state = -1;
        } else {
            outer.entries.push_back({e.object, -1});
        }
    }
    if (closing.state != 1 && outer.state == 1)
        outer.state = -1;
}

void settle_lock_scope(int path_ends)
{
    if (scopes().empty())
        return;
    lock_scope& s = scopes().back();
    auto settle = [path_ends](int16_t& state) {
        if (path_ends)
            state = 1;
        else if (state == -1)
            state = 0;
    };
    settle(s.state);
    for (lock_entry& e : s.entries)
        settle(e.state);
}

void reset_lock_scopes()
{
    scopes().clear();
    push_lock_scope();
}

int note_object_lock(uint32_t object, int locked)
{
    if (!takes_part(object) || scopes().empty())
        return 0;
    lock_scope& s = scopes().back();
    lock_entry* e = s.find(object);
    if (!e) {
        s.entries.push_back({object, 1});
        e = &s.entries.back();
    }
    int previous = e->state;
    e->state = int16_t(locked < 0 ? -1 : locked ? 1 : 0);
    return previous;
}

void clear_object_locks()
{
    if (scopes().empty())
        return;
    lock_scope& s = scopes().back();
    s.state = 0;
    for (lock_entry& e : s.entries)
        e.state = 0;
}

void check_record_locked(uint32_t object)
{
    if (!takes_part(object))
        return;
    std::vector<lock_scope>& s = scopes();
    for (auto scope = s.rbegin(); scope != s.rend(); ++scope) {
        if (lock_entry* e = scope->find(object)) {
            if (e->state == 0)
                comp_info("Record may not be locked", lexer().token_text);
            return;
        }
        if (scope->state == 0) {
            comp_info("Record may not be locked", lexer().token_text);
            return;
        }
    }
}

}  // namespace quo
