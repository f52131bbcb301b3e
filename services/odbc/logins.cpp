// The passwords of the users who may connect: lib/quopasswd in the shared
// root, one "login:hash" line per user, the hash as crypt(3) makes it (for
// instance with `openssl passwd -6`).
#include <crypt.h>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "base/settings.h"
#include "services/odbc/backend.h"

namespace quo {

namespace {

// Compares all of both texts, whatever their contents, so that the time
// taken tells nothing of where they differ.
bool same_text(const std::string& a, const std::string& b)
{
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>((i < a.size() ? a[i] : 0) ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

}  // namespace

bool check_password(const std::string& user, const std::string& password)
{
    const std::string path = found_roots().shared_lib + "quopasswd";
    struct stat st;
    // A store that others may change could be given any password.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 || (st.st_mode & 022))
        return false;
    std::ifstream in(path);
    std::string line, hash;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t colon = line.find(':');
        if (colon == std::string::npos || line.compare(0, colon, user) != 0 || colon != user.size())
            continue;
        hash = line.substr(colon + 1);
        break;
    }
    if (hash.empty())
        return false;
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char* made = ::crypt_r(password.c_str(), hash.c_str(), data.get());
    // A hash crypt cannot read gives a text starting with '*'.
    return made && made[0] != '*' && same_text(made, hash);
}

}  // namespace quo
