/*
 * Keeps the host pointer that use_host sets and host() dereferences.
 */
#include "dos/host.h"

namespace {
Host* installed = nullptr;
}

void use_host(Host* h) { installed = h; }
Host& host() { return *installed; }
