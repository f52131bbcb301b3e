#include "base/dde.h"

#include "platform/dde.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace quo {

namespace {

constexpr size_t max_name = 99;        // service and topic
constexpr size_t max_item = 79;
constexpr size_t max_data = 511;       // a command, poked data
constexpr uint32_t execute_timeout_ms = 400000000;
constexpr uint32_t transfer_timeout_ms = 90000;

struct conversation_slot {
    const void* owner = nullptr;
    uintptr_t handle = 0;  // 0: free
};

struct dde_state {
    uint32_t instance = 0;
    conversation_slot slots[max_dde_conversations];
    const void* (*owner)() = nullptr;
} state;

const void* current_owner() { return state.owner ? state.owner() : nullptr; }

// A text given with a length (0: to its terminator), at most limit
// characters, without its trailing blanks.
std::string text_of(const char* text, int length, size_t limit)
{
    if (!text) return {};
    size_t n = length > 0 ? size_t(length) : std::strlen(text);
    if (length > 0)
        if (const void* nul = std::memchr(text, 0, n)) n = size_t(static_cast<const char*>(nul) - text);
    std::string s(text, n);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.size() > limit) s.resize(limit);
    return s;
}

// The slot of a conversation the current owner may use, or null.
conversation_slot* usable(int conversation)
{
    if (state.instance == 0 || conversation < 1 || conversation > max_dde_conversations) return nullptr;
    conversation_slot& s = state.slots[conversation - 1];
    return s.handle && s.owner == current_owner() ? &s : nullptr;
}

}  // namespace

void set_dde_owner_hook(const void* (*owner)()) { state.owner = owner; }

int dde_initiate(const char* service, int service_length, const char* topic, int topic_length)
{
    auto free_slot = std::find_if(std::begin(state.slots), std::end(state.slots), [](const auto& s) { return !s.handle; });
    if (free_slot == std::end(state.slots)) return 0;
    platform::dde_transport& t = platform::dde();
    if (state.instance == 0 && (state.instance = t.initialise()) == 0) return 0;
    const std::string s = text_of(service, service_length, max_name);
    const std::string p = text_of(topic, topic_length, max_name);
    if (s.empty() || p.empty()) return 0;
    const uintptr_t handle = t.connect(state.instance, s, p);
    if (!handle) return 0;
    free_slot->handle = handle;
    free_slot->owner = current_owner();
    return int(free_slot - std::begin(state.slots)) + 1;
}

int dde_execute(int conversation, const char* command, int length)
{
    conversation_slot* s = usable(conversation);
    if (!s) return 0;
    return platform::dde().execute(s->handle, text_of(command, length, max_data), execute_timeout_ms) ? 1 : 0;
}

int dde_poke(int conversation, const char* item, int item_length, const char* data, int data_length)
{
    conversation_slot* s = usable(conversation);
    if (!s) return 0;
    const std::string i = text_of(item, item_length, max_item);
    const std::string d = text_of(data, data_length, max_data);
    return platform::dde().poke(s->handle, i, d, transfer_timeout_ms) ? 1 : 0;
}

int dde_request(int conversation, const char* item, int item_length, char* buffer, int buffer_size)
{
    conversation_slot* s = usable(conversation);
    if (!s || !buffer || buffer_size <= 0) return 0;
    std::string data;
    if (!platform::dde().request(s->handle, text_of(item, item_length, max_item), data, transfer_timeout_ms)) return 0;
    if (data.size() >= size_t(buffer_size)) return 0;
    size_t n = 0;
    for (; n < data.size(); ++n) {
        const unsigned char c = static_cast<unsigned char>(data[n]);
        if (c == '\t')
            buffer[n] = ' ';
        else if (c < ' ')
            break;
        else
            buffer[n] = char(c);
    }
    buffer[n] = '\0';
    return 1;
}

void dde_terminate(int conversation)
{
    conversation_slot* s = usable(conversation);
    if (!s) return;
    platform::dde().disconnect(s->handle);
    *s = conversation_slot{};
    const bool any = std::any_of(std::begin(state.slots), std::end(state.slots), [](const auto& c) { return c.handle; });
    if (!any) {
        platform::dde().uninitialise(state.instance);
        state.instance = 0;
    }
}

void dde_terminate_all()
{
    const void* owner = current_owner();
    for (int i = 0; i < max_dde_conversations; ++i)
        if (state.slots[i].handle && state.slots[i].owner == owner) dde_terminate(i + 1);
}

int dde_error_status() { return state.instance ? platform::dde().last_error(state.instance) : 0; }

void reset_dde()
{
    for (auto& s : state.slots) {
        if (s.handle) platform::dde().disconnect(s.handle);
        s = conversation_slot{};
    }
    if (state.instance) platform::dde().uninitialise(state.instance);
    state.instance = 0;
}

}  // namespace quo
