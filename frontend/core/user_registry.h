// The current user's front-end values under Software\QUOLAN: window sizes
// and views under ScreenSettings, the tool bar's state, the settings.
#pragma once

#include <string>
#include <vector>

namespace quo {

inline constexpr const char* screen_settings_key = "Software/QUOLAN/ScreenSettings";

// A string value; false when the key or value is missing.
bool read_user_value(const std::string& key, const std::string& name, std::string& text);
// Writes a string value, making the key; false on failure.
bool write_user_value(const std::string& key, const std::string& name, const std::string& text);
bool delete_user_value(const std::string& key, const std::string& name);
bool user_key_exists(const std::string& key);
std::vector<std::string> user_subkeys(const std::string& key);
bool delete_user_key(const std::string& key);

}  // namespace quo
