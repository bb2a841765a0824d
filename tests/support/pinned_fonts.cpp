// The pinned faces: a fontconfig configuration of our own, made current for the tests' lifetime.
#include "pinned_fonts.h"

#include <fontconfig/fontconfig.h>

namespace zelo::test {
namespace {

// Each name in pinned_files is appended to this directory.
constexpr const char* font_dir = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* pinned_files[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf",
                                        "DejaVuSans-Oblique.ttf", "DejaVuSansMono.ttf"};

// Only these aliases: no rule of the machine's own configuration applies.
constexpr const char* pinned_aliases = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias binding="same"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
</fontconfig>
)";

// Builds a new configuration that holds only the pinned aliases and faces. On any failure it
// writes the reason to `problem`, destroys what it made and returns null, so a non-null result is
// the caller's to destroy.
FcConfig* pinned_config(std::string* problem) {
  FcConfig* config = FcConfigCreate();
  // FcTrue makes fontconfig complain when it cannot parse the aliases.
  if (config == nullptr ||
      !FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(pinned_aliases),
                                      FcTrue) ||
      !FcConfigBuildFonts(config)) {
    *problem = "cannot make a fontconfig configuration";
    if (config != nullptr) FcConfigDestroy(config);
    return nullptr;
  }
  // Stops at the first face that fails to load, and the message names that file.
  for (const char* name : pinned_files) {
    const std::string file = std::string(font_dir) + name;
    if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()))) {
      *problem = "no face in " + file + " (tools/setup.sh installs it)";
      FcConfigDestroy(config);
      return nullptr;
    }
  }
  return config;
}

}  // namespace

// When pinned_config fails, problem_ is set and previous_ stays null, so the destructor restores
// nothing.
PinnedFonts::PinnedFonts() {
  FcConfig* config = pinned_config(&problem_);
  if (config == nullptr) return;
  // FcConfigReference(nullptr) takes a reference on the current configuration, which is kept so it
  // can be restored later.
  FcConfig* previous = FcConfigReference(nullptr);
  if (!FcConfigSetCurrent(config)) {
    problem_ = "cannot make the pinned faces fontconfig's configuration";
    // When the switch fails, that reference is dropped at once and there is nothing to restore.
    FcConfigDestroy(previous);
    previous = nullptr;
  }
  previous_ = previous;
  // Drops this constructor's own reference to the new configuration.
  FcConfigDestroy(config);  // the current configuration holds it now
}

PinnedFonts::~PinnedFonts() {
  if (previous_ == nullptr) return;
  // Makes the saved configuration current again, then drops the reference taken in the
  // constructor.
  FcConfigSetCurrent(previous_);
  FcConfigDestroy(previous_);
}

}  // namespace zelo::test
