// SPDX-License-Identifier: GPL-3.0-or-later
// Where the benchmarks find the generated data set: the build folder they
// were built in, or the one VELMORA_BENCH_BUILD names.
#pragma once

const char* bench_build_dir();
