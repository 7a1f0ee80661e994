// A host for a test program whose code opens files by their DOS names (the
// loaders, the names), as the real program has one installed by its entry
// point: files found as the hosts find them, and no machine. Link
// test_host.cpp in: its global environment installs the host.
#pragma once
