/*
 * Defines the single playback record, zeroed before main runs, so active starts at 0.
 */
#include "play/play_state.h"

PlayState play_state;
