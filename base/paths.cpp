#include "base/paths.h"

#include "base/helpers.h"
#include "base/settings.h"
#include "platform/env.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quo {

namespace {

path_state state;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The shared root stands for $QUOLAN when it is not the install root, so
// that names under $QUOLAN reach the shared installation.
void decide_shared_alias()
{
    state.alias_decided = true;
    const install_roots& r = found_roots();
    state.shared_alias.clear();
    if (r.shared_root == r.install_root) return;
    std::string alias = r.shared_root;
    while (!alias.empty() && is_separator(alias.back())) alias.pop_back();
    state.shared_alias = alias;
}

// Copies text into out (size bytes in all) and normalises it; the end.
char* finish(const std::string& text, char* out, size_t size, bool normalise)
{
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return normalise ? normalise_path(out) : out + n;
}

}  // namespace

path_state& paths() { return state; }

void reset_path_state() { state = path_state(); }

char* expand_path(const char* name, char* out, size_t size)
{
    if (size == 0) return out;
    if (!state.alias_decided) decide_shared_alias();
    const size_t limit = size - 1;
    std::string result;
    const char* p = name ? name : "";
    while (*p && result.size() < limit) {
        if (*p != '$') {
            result += *p++;
            continue;
        }
        if (p[1] == '$') {
            result += '$';
            p += 2;
            continue;
        }
        std::string var;
        const bool plain = p[1] != '(' && p[1] != '{';
        if (plain) {
            const char* end = p + 1;
            while (*end && !is_separator(*end)) ++end;
            var.assign(p + 1, end);
            p = end;
        } else {
            const char close = p[1] == '(' ? ')' : '}';
            const char* end = p + 2;
            while (*end && *end != close) ++end;
            var.assign(p + 2, end);
            p = *end ? end + 1 : end;
        }
        std::string value = (var == "QUOLAN" && !state.shared_alias.empty()) ? state.shared_alias
                                                                              : platform::env_or_empty(var.c_str());
        // A name that starts with an unset reference is relative to the
        // base directory.
        if (value.empty() && plain && result.empty()) value = state.base_dir.empty() ? "." : state.base_dir;
        result += value;
    }
    if (result.size() > limit) result.resize(limit);
    result.resize(trim_trailing(std::string_view(result)).size());

    if (!state.base_dir.empty() && !result.empty() && !is_separator(result[0])) {
        const size_t sep = result.find_first_of("/\\");
        const size_t colon = result.find(':');
        // A remote host prefix ("host:dir/file") stands as it is.
        if (colon != std::string::npos && colon < sep) return finish(result, out, size, false);
        result = state.base_dir + "/" + result;
    }
    return finish(result, out, size, true);
}

std::string expand_path(const std::string& name)
{
    char out[max_path + 1];
    expand_path(name.c_str(), out, sizeof out);
    return out;
}

char* normalise_path(char* name)
{
    std::string in(name);
    std::replace(in.begin(), in.end(), '\\', '/');
    // Leading separators stay; the rest is taken part by part, each part
    // with the separators that follow it.
    size_t i = in.find_first_not_of('/');
    if (i == std::string::npos) i = in.size();
    std::string out = in.substr(0, i);
    const size_t root = out.size();
    while (i < in.size()) {
        size_t end = in.find('/', i);
        if (end == std::string::npos) end = in.size();
        size_t next = in.find_first_not_of('/', end);
        if (next == std::string::npos) next = in.size();
        std::string_view part(in.data() + i, end - i);
        if (part == ".") {
            // dropped with its separators
        } else if (part == "..") {
            // The part before goes, unless there is none (or it is a ".."
            // kept before): a relative name keeps the "..", the root has no
            // parent.
            size_t cut = out.size();
            while (cut > root && out[cut - 1] == '/') --cut;
            size_t start = cut;
            while (start > root && out[start - 1] != '/') --start;
            std::string_view before(out.data() + start, cut - start);
            if (cut > root && before != "..")
                out.resize(start);
            else if (root == 0)
                out.append(in, i, next - i);
        } else {
            out.append(in, i, next - i);
        }
        i = next;
    }
    std::memcpy(name, out.data(), out.size());
    name[out.size()] = '\0';
    return name + out.size();
}

std::string absolute_path(const std::string& name)
{
    std::string path = !name.empty() && (name[0] == '/' || name[0] == '\\') ? name : platform::current_dir() + "/" + name;
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    normalise_path(buffer.data());
    return buffer.data();
}

int set_base_dir(const char* dir)
{
    if (!dir || !*dir)
        state.base_dir.clear();
    else if (state.remote_serves_all || is_separator(dir[0]))
        state.base_dir.assign(dir, std::min(std::strlen(dir), max_path));
    else
        state.base_dir = platform::current_dir().substr(0, max_path);
    return 0;
}

void set_device_name(const char* name) { state.device_name = name ? std::string(name).substr(0, 29) : ""; }

void after_child_hook() {}

void exit_hook() {}

}  // namespace quo
