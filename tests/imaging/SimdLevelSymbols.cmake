# Fails where a SIMD level's translation unit (imaging/x86/Kernels<Level>.cpp) defines a symbol
# that other units can link to outside the level's namespace. Such a symbol, an inline function
# or template instance say, may be merged at link time with the baseline code's or another
# level's copy, and then run on a processor that lacks the level's instructions.
# Run as: cmake -DNM=<nm> -DOBJECTS=<object files> -P SimdLevelSymbols.cmake
set(levels 0)
set(strays "")
foreach(object IN LISTS OBJECTS)
  if(NOT object MATCHES "/Kernels([A-Za-z0-9]+)\\.cpp\\.o(bj)?$")
    continue()
  endif()
  string(TOLOWER "${CMAKE_MATCH_1}" level)
  math(EXPR levels "${levels} + 1")
  execute_process(COMMAND "${NM}" --demangle --defined-only "${object}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} could not read ${object}")
  endif()
  string(REPLACE "\n" ";" symbols "${symbols}")
  foreach(line IN LISTS symbols)
    # Local symbols have a lower-case type (t, d, b, r). No code either: the sanitizer's own
    # markers, and the pointer to the C++ exception personality routine that every unit with
    # unwinding cleanups shares.
    if(line MATCHES "^[0-9a-f]* [tdbrn] " OR line MATCHES " __(odr_)?asan"
       OR line MATCHES " DW\\.ref\\.__gxx_personality_v0$" OR line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^[0-9a-f]* [A-Za-z] ${level}::")
      string(APPEND strays "\n  ${object} defines outside namespace ${level}: ${line}")
    endif()
  endforeach()
endforeach()
if(levels EQUAL 0)
  message(FATAL_ERROR "no SIMD level's object file among: ${OBJECTS}")
endif()
if(strays)
  message(FATAL_ERROR "symbols of a SIMD level that other code may link to:${strays}")
endif()
message(STATUS "${levels} SIMD levels define nothing outside their namespaces")
