// The external merge sort of record numbers.
#include "query/record_sort.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/alarm.h"
#include "base/paths_temp.h"
#include "platform/signals.h"
#include "query/tool_exit.h"

namespace quo {

namespace {

struct sort_file {
    int fd = -1;
    std::string name;
};

struct sort_state {
    size_t budget = 0;            // 0: sort_key_budget
    int key_size = 0;    // the caller's key length rounded up to even
    int key_length = 0;  // the caller's
    size_t capacity = 0;
    std::vector<uint8_t> keys;    // capacity keys of key_size bytes
    std::vector<int32_t> order;   // a run: record numbers in key order
    sort_prefixer prefixer = nullptr;
    struct prefixed {
        uint64_t prefix;
        int32_t record;
    };
    std::vector<prefixed> prefixes;  // a run's entries while it is sorted by prefix
    size_t handed = 0;            // in-memory result: entries handed back
    bool in_memory = false;
    sort_file runs;               // the sorted runs one after another
    sort_file result;             // the merged record numbers
    std::vector<size_t> run_lengths;
    std::vector<int32_t> read_buffer;
    size_t read_at = 0, read_count = 0;
    signal_handler saved_int = nullptr, saved_term = nullptr;
    bool handlers_set = false;
    bool spilled = false;
    int32_t run_base = 0;        // the record number of the run's first key slot
};
sort_state g_sort;

[[noreturn]] void sort_fail(const char* format, const char* name = nullptr, int error = 0)
{
    sort_cleanup();
    if (name)
        tool_exit_message(-1, format, name, error);
    tool_exit_message(-1, "%s", format);
}

// The handlers only take the signal; the sort's own loops act on it.
int g_sort_signal = 0;
void sort_signal(int sig)
{
    if (!g_sort_signal)
        g_sort_signal = sig;
}

// The sort's safe points: while reading keys, sorting a run, writing it
// and merging. A signal taken ends the sort (its work files removed, the
// handlers before it restored) and goes on to the tool, which ends the run
// with its number.
void check_signals()
{
    if (platform::signal_recorded())
        run_pending_signals();
    if (g_sort_signal) {
        const int sig = g_sort_signal;
        g_sort_signal = 0;
        sort_cleanup();
        tool_exit_on_signal(sig);
    }
}

// A safe point every 65,536 comparisons, so that a run of millions of keys
// does not hold a signal back while it is sorted.
uint32_t g_comparisons = 0;
void count_comparison()
{
    if ((++g_comparisons & 0xFFFF) == 0)
        check_signals();
}

void create_work_file(sort_file& f, const char* prefix)
{
    const std::string& dir = private_temp_dir();
    char name[512];
    if (dir.empty() || create_temp_file(dir.c_str(), name, sizeof name, "", 1, prefix) != 0) {
        std::string shown = (dir.empty() ? get_temp_dir() : dir) + "/" + prefix + "XXXXXX";
        sort_fail("sort: can't create %s (errno=%d)", shown.c_str(), errno);
    }
    f.name = name;
    f.fd = ::open(name, O_RDWR | O_TRUNC);
    if (f.fd < 0)
        sort_fail("sort: can't create %s (errno=%d)", name, errno);
}

void close_work_file(sort_file& f)
{
    if (f.fd >= 0)
        ::close(f.fd);
    f.fd = -1;
    if (!f.name.empty() && ::unlink(f.name.c_str()) != 0)
        std::printf("sort: can't remove %s\n", f.name.c_str());
    f.name.clear();
}

void write_numbers(sort_file& f, const int32_t* numbers, size_t n, const char* failure)
{
    const char* p = reinterpret_cast<const char*>(numbers);
    size_t left = n * sizeof(int32_t);
    while (left) {
        ssize_t w = ::write(f.fd, p, left);
        if (w <= 0)
            sort_fail(failure, f.name.c_str(), errno);
        p += w;
        left -= static_cast<size_t>(w);
    }
}

// Sorts the run's entries: the comparer, then the record number. With a
// prefixer that places every key of the run, on the prefixes first: the
// same order, with most comparisons made on two numbers.
void sort_run(size_t n, sort_comparer comparer, void* context)
{
    auto& s = g_sort;
    const size_t first = static_cast<size_t>(s.run_base);
    auto key_of = [&](int32_t record) { return &s.keys[(static_cast<size_t>(record) - first) * s.key_size]; };
    std::vector<int32_t>& order = s.order;
    bool prefixed = s.prefixer != nullptr;
    if (prefixed) {
        // The bytes every key of the run begins with.
        size_t head = n > 1 ? s.key_size : 0;
        const uint8_t* k0 = n > 0 ? key_of(order[0]) : nullptr;
        for (size_t i = 1; i < n && head > 0; ++i) {
            const uint8_t* k = key_of(order[i]);
            size_t j = 0;
            while (j < head && k[j] == k0[j])
                ++j;
            head = j;
        }
        s.prefixes.resize(n);
        for (size_t i = 0; i < n && prefixed; ++i) {
            s.prefixes[i].record = order[i];
            prefixed = s.prefixer(key_of(order[i]), static_cast<int>(head), &s.prefixes[i].prefix, context);
        }
    }
    if (prefixed) {
        std::sort(s.prefixes.begin(), s.prefixes.begin() + static_cast<long>(n),
                  [&](const sort_state::prefixed& a, const sort_state::prefixed& b) {
                      count_comparison();
                      if (a.prefix != b.prefix)
                          return a.prefix < b.prefix;
                      int c = comparer(key_of(a.record), key_of(b.record), context);
                      return c != 0 ? c < 0 : a.record < b.record;
                  });
        for (size_t i = 0; i < n; ++i)
            order[i] = s.prefixes[i].record;
        return;
    }
    std::sort(order.begin(), order.begin() + static_cast<long>(n), [&](int32_t a, int32_t b) {
        count_comparison();
        int c = comparer(key_of(a), key_of(b), context);
        return c != 0 ? c < 0 : a < b;
    });
}

// The runs file holds each run's entries in order, an entry being the
// record number (4 bytes, native) and the key as the reader gave it, so
// that the merge reads the keys back from the file in blocks rather than
// through the reader record by record.
size_t entry_size() { return sizeof(int32_t) + static_cast<size_t>(g_sort.key_size); }

// One run's reading cursor during the merge.
struct run_cursor {
    off_t at = 0;       // next unread byte of the runs file
    size_t left = 0;    // entries not yet read from the file
    std::vector<uint8_t> block;
    size_t entries = 0; // entries in the block
    size_t next = 0;    // next entry of the block
    int32_t record = -1;
    const uint8_t* key = nullptr;
};

size_t g_block_entries = 1024;

bool advance(run_cursor& c)
{
    const size_t size = entry_size();
    if (c.next == c.entries) {
        if (c.left == 0)
            return false;
        c.entries = std::min(c.left, g_block_entries);
        c.block.resize(c.entries * size);
        const ssize_t bytes = static_cast<ssize_t>(c.block.size());
        if (::pread(g_sort.runs.fd, c.block.data(), c.block.size(), c.at) != bytes)
            sort_fail("sort: read error on old work file");
        c.at += bytes;
        c.left -= c.entries;
        c.next = 0;
    }
    const uint8_t* e = &c.block[c.next++ * size];
    std::memcpy(&c.record, e, sizeof c.record);
    c.key = e + sizeof(int32_t);
    return true;
}

// Writes a sorted run's entries to the runs file.
void write_run(size_t n)
{
    auto& s = g_sort;
    const size_t size = entry_size();
    std::vector<uint8_t> out;
    out.reserve(std::min<size_t>(n, 4096) * size);
    const int32_t base = s.run_base;
    for (size_t i = 0; i < n; ++i) {
        const int32_t record = s.order[i];
        const uint8_t* key = &s.keys[static_cast<size_t>(record - base) * static_cast<size_t>(s.key_size)];
        const size_t at = out.size();
        out.resize(at + size);
        std::memcpy(&out[at], &record, sizeof record);
        std::memcpy(&out[at + sizeof record], key, static_cast<size_t>(s.key_size));
        if (out.size() >= 4096 * size || i + 1 == n) {
            check_signals();
            const char* p = reinterpret_cast<const char*>(out.data());
            size_t left = out.size();
            while (left) {
                ssize_t w = ::write(s.runs.fd, p, left);
                if (w <= 0)
                    sort_fail("sort: error writing new work file (errno=%d)", s.runs.name.c_str(), errno);
                p += w;
                left -= static_cast<size_t>(w);
            }
            out.clear();
        }
    }
}

// Merges every run of the runs file into the result file.
void merge_runs(sort_comparer comparer, void* context)
{
    auto& s = g_sort;
    std::vector<run_cursor> cursors(s.run_lengths.size());
    // The blocks of all runs together stay within the key budget.
    const size_t budget = s.budget ? s.budget : sort_key_budget;
    g_block_entries = std::clamp<size_t>(budget / std::max<size_t>(1, cursors.size() * entry_size()), 16, 1024);
    off_t at = 0;
    for (size_t i = 0; i < cursors.size(); ++i) {
        cursors[i].at = at;
        cursors[i].left = s.run_lengths[i];
        at += static_cast<off_t>(s.run_lengths[i] * entry_size());
    }
    auto later = [&](size_t a, size_t b) {  // heap order: the smallest head on top
        int c = comparer(cursors[a].key, cursors[b].key, context);
        return c != 0 ? c > 0 : cursors[a].record > cursors[b].record;
    };
    std::vector<size_t> heap;
    for (size_t i = 0; i < cursors.size(); ++i)
        if (advance(cursors[i]))
            heap.push_back(i);
    std::make_heap(heap.begin(), heap.end(), later);
    std::vector<int32_t> out;
    out.reserve(4096);
    size_t count = 0;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        size_t i = heap.back();
        out.push_back(cursors[i].record);
        if (out.size() == 4096) {
            write_numbers(s.result, out.data(), out.size(), "sort: error writing new work file (errno=%d)");
            out.clear();
        }
        if (advance(cursors[i]))
            std::push_heap(heap.begin(), heap.end(), later);
        else
            heap.pop_back();
        if ((++count & 0xFFF) == 0)
            check_signals();
    }
    write_numbers(s.result, out.data(), out.size(), "sort: error writing new work file (errno=%d)");
}

}  // namespace

void set_sort_key_budget_for_tests(size_t bytes) { g_sort.budget = bytes; }

bool sort_spilled() { return g_sort.spilled; }

void sort_records(int key_length, int32_t expected, sort_reader reader, sort_comparer comparer, void* context,
                  sort_prefixer prefixer)
{
    sort_cleanup();
    auto& s = g_sort;
    s.saved_int = set_signal_handler(SIGINT, sort_signal);
    s.saved_term = set_signal_handler(SIGTERM, sort_signal);
    s.handlers_set = true;
    s.spilled = false;
    s.key_length = key_length;
    s.key_size = (key_length + 1) & ~1;
    if (s.key_size > sort_max_key)
        sort_fail("sort: sort key size is too large");
    if (s.key_size <= 0)
        s.key_size = 2;
    s.prefixer = prefixer;
    const size_t budget = s.budget ? s.budget : sort_key_budget;
    const size_t per_key = static_cast<size_t>(s.key_size) + (prefixer ? sizeof(sort_state::prefixed) : 0);
    s.capacity = std::max<size_t>(1, budget / per_key);
    if (expected > 0 && static_cast<size_t>(expected) < s.capacity)
        s.capacity = static_cast<size_t>(expected) + 1;
    try {
        s.keys.assign((s.capacity + 1) * static_cast<size_t>(s.key_size), 0);
        s.order.reserve(s.capacity);
        if (prefixer)
            s.prefixes.reserve(s.capacity);
    } catch (const std::bad_alloc&) {
        sort_fail("sort: can't allocate memory");
    }
    int32_t record = 0;
    bool more = true;
    while (more) {
        s.order.clear();
        s.run_base = record;
        size_t n = 0;
        while (n < s.capacity) {
            uint8_t* slot = &s.keys[n * static_cast<size_t>(s.key_size)];
            std::memset(slot, 0, static_cast<size_t>(s.key_size));
            if (reader(record, slot, context) != key_length) {
                more = false;
                break;
            }
            s.order.push_back(record++);
            ++n;
            if ((n & 0xFFF) == 0)
                check_signals();
        }
        if (n == 0)
            break;
        sort_run(n, comparer, context);
        if (!more && s.runs.fd < 0) {
            s.in_memory = true;  // everything fitted in one run
            break;
        }
        if (s.runs.fd < 0) {
            create_work_file(s.runs, "w1");
            s.spilled = true;
        }
        write_run(n);
        s.run_lengths.push_back(n);
    }
    if (s.runs.fd >= 0) {
        s.keys.clear();
        s.keys.shrink_to_fit();
        s.order.clear();
        s.order.shrink_to_fit();
        s.prefixes.clear();
        s.prefixes.shrink_to_fit();
        create_work_file(s.result, "w2");
        merge_runs(comparer, context);
        if (::lseek(s.result.fd, 0, SEEK_SET) != 0)
            sort_fail("sort: can't seek to start of sorted file");
    }
    s.handed = 0;
}

int32_t next_sorted()
{
    auto& s = g_sort;
    if (s.in_memory) {
        if (s.handed < s.order.size())
            return s.order[s.handed++];
        return -1;
    }
    if (s.result.fd < 0)
        return -1;
    if (s.read_at == s.read_count) {
        s.read_buffer.resize(4096);
        ssize_t r = ::read(s.result.fd, s.read_buffer.data(), s.read_buffer.size() * sizeof(int32_t));
        if (r <= 0) {
            sort_cleanup();
            return -1;
        }
        s.read_count = static_cast<size_t>(r) / sizeof(int32_t);
        s.read_at = 0;
    }
    return s.read_buffer[s.read_at++];
}

void sort_cleanup()
{
    auto& s = g_sort;
    close_work_file(s.runs);
    close_work_file(s.result);
    s.keys.clear();
    s.order.clear();
    s.prefixes.clear();
    s.prefixer = nullptr;
    s.run_lengths.clear();
    s.read_buffer.clear();
    s.read_at = s.read_count = 0;
    s.in_memory = false;
    s.handed = 0;
    if (s.handlers_set) {
        s.handlers_set = false;
        set_signal_handler(SIGINT, s.saved_int);
        set_signal_handler(SIGTERM, s.saved_term);
    }
}

}  // namespace quo
