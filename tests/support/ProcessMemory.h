#pragma once

#include <cstdint>
#include <string>

// A field of /proc/self/status ("VmRSS", "VmHWM") in bytes; 0 where it cannot be read.
std::uint64_t StatusBytes(const std::string& field);

// Starts the peak-memory count (VmHWM) over from the present size; false where it cannot.
bool ResetPeak();
