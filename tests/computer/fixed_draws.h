// SPDX-License-Identifier: GPL-3.0-or-later
// A random source for the computer's rules: hands out a fixed sequence and
// records the maximum of every draw, so a test can check the order of draws.
#pragma once
#include <gtest/gtest.h>
#include <vector>

inline std::vector<int> queued_draws;
inline size_t next_draw;
inline std::vector<int> draw_maxima;

inline void queue_draws(std::vector<int> values) {
    queued_draws = std::move(values);
    next_draw = 0;
    draw_maxima.clear();
}

// Past the end of the queue every draw fails the test and answers 0, so a
// loop waiting for a 0 ends.
inline int fixed_draw(int max) {
    draw_maxima.push_back(max);
    if (next_draw >= queued_draws.size()) {
        ADD_FAILURE() << "more draws than queued (" << queued_draws.size() << ")";
        return 0;
    }
    return queued_draws[next_draw++];
}

inline bool all_draws_used() { return next_draw == queued_draws.size(); }
