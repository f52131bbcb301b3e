// The version text of this build: product name, release number and version.
#pragma once

namespace quo {

inline constexpr const char* compiler_version_text = "@(#) QUOLAN-4GL Release 6.0 Version 1";

}  // namespace quo
