// The Linux host installed for a test program whose code opens files by
// their DOS names (the loaders, the run sequence), as the real program has
// it installed by its entry point. Link test_host.cpp in: its global
// environment installs the host, with SNRL_AUDIO=none's settings.
#pragma once
