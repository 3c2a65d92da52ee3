/*
 * Holds the installed platform in one file-level pointer: ScopedPlatform sets it and restores the
 * one it replaced, and Current() aborts when none is set.
 */
#include "wirefox/pc/platform.h"

#include <cstdio>
#include <cstdlib>

namespace wirefox::pc {

namespace {
Platform* installed = nullptr;
}

Platform& Current() {
  if (installed == nullptr) {
    std::fputs("wirefox: internal error: no platform installed\n", stderr);
    std::abort();
  }
  return *installed;
}

ScopedPlatform::ScopedPlatform(Platform& platform) : previous_(installed) {
  installed = &platform;
}

ScopedPlatform::~ScopedPlatform() {
  // Scopes must end in reverse order of creation, or an older platform comes back.
  installed = previous_;
}

}  // namespace wirefox::pc
