// SPDX-License-Identifier: GPL-3.0-or-later
// The lab's tests: skipped, with the reason, where the lab cannot be built
// (no root, no namespaces, a tool missing); the lab torn down after each.
#pragma once
#include "lab.h"
#include <gtest/gtest.h>

class LabTest : public ::testing::Test {
protected:
    Lab lab;
    void SetUp() override {
        std::string why = lab_unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
    }
    void TearDown() override { lab_teardown(lab); }
    // A fresh lab of `homes` (the one before torn down), with the relay when asked.
    void build(const std::string& name, const std::vector<int>& homes, bool relay) {
        lab_teardown(lab);
        lab = Lab{};
        std::string error;
        ASSERT_TRUE(lab_build(lab, name, homes, error)) << error;
        if (relay) {
            ASSERT_TRUE(lab_start_relay(lab, error)) << error;
        }
    }
};
