// The engine's version text: the product, its release number and the build.
// quolan_release reads the release from it, the status window shows it
// without its marker, and a text holding "BETA" or "Beta" marks a
// pre-release build on the main frame.
#pragma once

namespace quo {

inline constexpr const char* engine_version_text = "@(#) QUOLAN-4GL Release 6.5 Build 1";

}  // namespace quo
