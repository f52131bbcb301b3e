#include "base/patterns.h"

#include <bitset>
#include <cstring>
#include <vector>

namespace quo {

namespace {

// One element of a compiled pattern: the characters it takes and whether
// it repeats.
struct element {
    std::bitset<256> takes;
    bool repeat = false;
};

struct compiled_pattern {
    std::vector<element> elements;
    bool at_start = false;  // ^ or ~ first
    bool at_end = false;    // $ last
    bool valid = true;
};

element one_char(unsigned char c)
{
    element e;
    e.takes.set(c);
    return e;
}

// Reads a set from the character after '[' on; false when it is not closed.
bool read_set(const unsigned char*& p, element& e)
{
    bool negate = *p == '~';
    if (negate) ++p;
    while (*p && *p != ']') {
        unsigned char lo = *p;
        if (lo == '\\' && p[1]) lo = *++p;
        if (p[1] == '-' && p[2] && p[2] != ']') {
            // a range; a '-' first or last in the set is itself
            unsigned char hi = p[2];
            const unsigned char* after = p + 3;
            if (hi == '\\' && p[3]) {
                hi = p[3];
                after = p + 4;
            }
            for (unsigned c = lo; c <= hi; ++c) e.takes.set(c);
            p = after;
            continue;
        }
        e.takes.set(lo);
        ++p;
    }
    if (*p != ']') return false;
    ++p;
    if (negate) e.takes.flip();
    return true;
}

compiled_pattern compile(const char* pattern)
{
    compiled_pattern cp;
    auto p = reinterpret_cast<const unsigned char*>(pattern ? pattern : "");
    if (*p == '^' || *p == '~') {
        cp.at_start = true;
        ++p;
    }
    while (*p) {
        if (*p == '$' && p[1] == '\0') {
            cp.at_end = true;
            break;
        }
        if (*p == '*' && !cp.elements.empty() && !cp.elements.back().repeat) {
            cp.elements.back().repeat = true;
            ++p;
            continue;
        }
        element e;
        switch (*p) {
        case '\\':
            e = one_char(p[1] ? *++p : '\\');
            ++p;
            break;
        case '?':
            e.takes.set();
            e.takes.reset('\n');
            ++p;
            break;
        case '[':
            ++p;
            if (!read_set(p, e)) {
                cp.valid = false;
                return cp;
            }
            break;
        default:
            e = one_char(*p++);
            break;
        }
        cp.elements.push_back(e);
    }
    return cp;
}

// Marks state i and every state reachable from it without taking a
// character (past repeating elements, which may take none).
void enter(const compiled_pattern& cp, std::vector<char>& states, size_t i)
{
    while (!states[i]) {
        states[i] = 1;
        if (i == cp.elements.size() || !cp.elements[i].repeat) return;
        ++i;
    }
}

// Runs the pattern as a set of states over the text from t: true when it
// can end somewhere. State i means "elements before i matched"; the last
// state is the whole pattern.
bool match_from(const compiled_pattern& cp, const unsigned char* t)
{
    const size_t n = cp.elements.size();
    std::vector<char> states(n + 1, 0), next(n + 1, 0);
    enter(cp, states, 0);
    for (;; ++t) {
        if (states[n] && (!cp.at_end || *t == '\0' || *t == '\n')) return true;
        if (*t == '\0') return false;
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            if (!states[i] || !cp.elements[i].takes.test(*t)) continue;
            enter(cp, next, cp.elements[i].repeat ? i : i + 1);
            any = true;
        }
        if (!any) return false;
        states.swap(next);
    }
}

}  // namespace

int match_pattern(const char* text, const char* pattern)
{
    compiled_pattern cp = compile(pattern);
    if (!cp.valid) return 0;
    auto t = reinterpret_cast<const unsigned char*>(text ? text : "");
    const size_t len = std::strlen(reinterpret_cast<const char*>(t));
    const size_t last = cp.at_start ? 0 : len;
    for (size_t pos = 0; pos <= last; ++pos)
        if (match_from(cp, t + pos)) return static_cast<int>(pos) + 1;
    return 0;
}

int match_pattern_at(const char* text, const char* pattern, int at_start)
{
    compiled_pattern cp = compile(pattern);
    if (!cp.valid || (cp.at_start && !at_start)) return 0;
    return match_from(cp, reinterpret_cast<const unsigned char*>(text ? text : "")) ? 1 : 0;
}

}  // namespace quo
