#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A field of /proc/self/status ("VmRSS", "VmHWM", "VmSize") in bytes; 0 where it cannot be
// read.
std::uint64_t StatusBytes(const std::string& field);

// Bytes of transparent huge pages in the mapping that holds `address` (AnonHugePages in
// /proc/self/smaps); 0 where there are none or it cannot be read.
std::uint64_t HugePageBytesAt(const void* address);

// Page faults this thread has taken that needed no reading from disk (a fresh page, or one
// mapped again), since it started.
std::uint64_t MinorFaults();

// The memory the system can still give without swapping (MemAvailable); 0 where unknown.
std::uint64_t AvailableMemory();

// Starts the peak-memory count (VmHWM) over from the present size; false where it cannot.
bool ResetPeak();

// Starts the peak count over and puts the present size (VmRSS) in `before`; false where the
// count did not really start over, so that a bound on the peak would say nothing.
bool StartPeakCount(std::uint64_t& before);

// Whether the program runs under AddressSanitizer, whose shadow memory and quarantine count
// as resident memory.
bool UnderAddressSanitizer();

// Whether a limit on the address space means what it says: not under AddressSanitizer, whose
// shadow memory takes terabytes of it.
bool AddressSpaceLimitsApply();

// Runs `body` in a child process whose address space may grow by at most `extra` bytes past
// its size at the start; true where body returned true, false where it returned false, raised
// or the child died.
bool SucceedsWithAddressSpace(std::uint64_t extra, const std::function<bool()>& body);
