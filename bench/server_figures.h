// What the server's figure programs (server_load, server_ping) share besides the server process:
// the frames they send it, and the percentiles of the times they measure.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The text of a frame as a device sends it.
std::string Frame(std::int32_t type, std::initializer_list<std::string> chunks);
// The value at that fraction (0.5: the median) of the values in order; 0 for none.
double Percentile(std::vector<double> values, double fraction);
