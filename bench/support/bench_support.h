// What the benchmarks that run the program share: a wall clock and a timed
// run of a program to its end.
#pragma once
#include <string>
#include <vector>

double now();  // seconds of the monotonic clock

// Runs args[0] with args, its standard error discarded; returns its wall
// time in seconds. A program that cannot start or does not exit with 0
// ends the benchmark with status 1.
double timed_run(const std::vector<std::string> &args);
