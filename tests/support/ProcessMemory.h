#pragma once

#include <cstdint>
#include <string>

// A field of /proc/self/status ("VmRSS", "VmHWM", "VmSize") in bytes; 0 where it cannot be
// read.
std::uint64_t StatusBytes(const std::string& field);

// The memory the system can still give without swapping (MemAvailable); 0 where unknown.
std::uint64_t AvailableMemory();

// Starts the peak-memory count (VmHWM) over from the present size; false where it cannot.
bool ResetPeak();
