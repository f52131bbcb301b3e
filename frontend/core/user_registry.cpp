#include "frontend/core/user_registry.h"

#include "platform/registry_store.h"

namespace quo {

using platform::reg_root;

bool read_user_value(const std::string& key, const std::string& name, std::string& text)
{
    platform::reg_value v;
    if (platform::read_registry_value(reg_root::current_user, key, name, v) != 0 ||
        v.type == platform::reg_type::number)
        return false;
    text = v.text;
    return true;
}

bool write_user_value(const std::string& key, const std::string& name, const std::string& text)
{
    return platform::write_registry_value(reg_root::current_user, key,
                                          {name, platform::reg_type::string, text, 0}) == 0;
}

bool delete_user_value(const std::string& key, const std::string& name)
{
    return platform::delete_registry_value(reg_root::current_user, key, name) == 0;
}

bool user_key_exists(const std::string& key) { return platform::registry_key_exists(reg_root::current_user, key); }

std::vector<std::string> user_subkeys(const std::string& key)
{
    std::vector<std::string> names;
    platform::list_registry_keys(reg_root::current_user, key, names);
    return names;
}

bool delete_user_key(const std::string& key)
{
    return platform::delete_registry_key(reg_root::current_user, key) == 0;
}

}  // namespace quo
