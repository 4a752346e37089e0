// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder set this build was made with (VELMORA_DECODERS): the build
// names it in VELMORA_CHOSEN_DECODERS.
#include "platform/decoders.h"

const DecoderSet& decoders = VELMORA_CHOSEN_DECODERS;
