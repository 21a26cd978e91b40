# The project's compile and link flags as usage requirements. Each of the project's targets links
# flipside_build_flags PRIVATE; a module loaded into another program (the compositor module of
# the end-to-end tests) links flipside_warnings alone, as that program has no sanitizer runtime.

add_library(flipside_warnings INTERFACE)
target_compile_options(flipside_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wshadow $<$<BOOL:${FLIPSIDE_WERROR}>:-Werror>)

# AddressSanitizer and UndefinedBehaviorSanitizer, in the sanitizer build and the fuzz build.
add_library(flipside_sanitizers INTERFACE)
if(FLIPSIDE_SANITIZE OR FLIPSIDE_FUZZ)
  target_compile_options(flipside_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(flipside_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all)
  # Optimised, GCC's flow analysis sees through ASan's instrumentation badly and reports uses of
  # uninitialised members that cannot happen (in libstdc++'s std::function inside std::regex);
  # the normal build keeps the warning.
  target_compile_options(flipside_sanitizers INTERFACE
    $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endif()

# Coverage feedback for everything a fuzz target reaches; the targets alone link libFuzzer.
add_library(flipside_fuzz_coverage INTERFACE)
if(FLIPSIDE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FLIPSIDE_FUZZ needs clang (libFuzzer)")
  endif()
  target_compile_options(flipside_fuzz_coverage INTERFACE -fsanitize=fuzzer-no-link)
endif()

add_library(flipside_build_flags INTERFACE)
target_link_libraries(flipside_build_flags INTERFACE
  flipside_warnings flipside_sanitizers flipside_fuzz_coverage)

# Fails the configuration on a target of the project built without the project's flags, such
# as one added on a branch that predates them.
function(flipside_check_build_flags)
  flipside_project_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT flipside_build_flags IN_LIST links AND NOT flipside_warnings IN_LIST links)
      message(FATAL_ERROR "target ${target} links neither flipside_build_flags nor "
                          "flipside_warnings (cmake/BuildFlags.cmake)")
    endif()
  endforeach()
endfunction()

# Every target that compiles the project's sources, in every folder of the build.
function(flipside_project_targets out)
  set(found)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        list(APPEND found ${target})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
