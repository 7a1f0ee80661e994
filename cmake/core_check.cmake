# cmake -DSOURCE_DIR=<top of the tree> -P core_check.cmake
#
# Keeps the portable core portable: the program and its machine (src/cli,
# src/wave, src/play, src/dos, src/pc98, src/trace, src/sound) include only the C++
# standard library and each other, never an operating system's headers nor
# a host's, and make none of the calls that belong to a host (the
# environment, the process's end, signals, terminals, shared libraries).
# Fails with the file, the line and what it found.
set(CORE_FOLDERS cli wave play dos pc98 trace sound)

# The headers of the C++ standard library that the core may use: no
# <csignal>, <thread>, <filesystem> or <chrono>, which are the host's
# business (signals, threads, files by path, the wall clock).
set(ALLOWED_HEADERS
  algorithm array atomic bit bitset cassert cctype cerrno cfloat charconv cinttypes climits cmath
  compare concepts cstdarg cstddef cstdint cstdio cstdlib cstring deque exception functional
  initializer_list iterator limits map memory new numbers numeric optional queue ranges set
  span stdexcept string string_view tuple type_traits utility variant vector)

set(FORBIDDEN_CALLS
  getenv setenv unsetenv putenv atexit at_quick_exit quick_exit _exit _Exit exit abort system
  signal raise sigaction dlopen dlsym isatty fileno fdopen popen)
list(JOIN FORBIDDEN_CALLS "|" forbidden)

set(problems "")
foreach(folder ${CORE_FOLDERS})
  file(GLOB_RECURSE sources "${SOURCE_DIR}/src/${folder}/*.h" "${SOURCE_DIR}/src/${folder}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" lines)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      # What a comment says is not code.
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(code MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
        list(FIND ALLOWED_HEADERS "${CMAKE_MATCH_1}" at)
        if(at EQUAL -1)
          string(APPEND problems "${name}:${number}: includes <${CMAKE_MATCH_1}>, which is not the C++ standard library's\n")
        endif()
      elseif(code MATCHES "^[ \t]*#[ \t]*include[ \t]*\"(hosts)/")
        string(APPEND problems "${name}:${number}: includes a host's header: ${code}\n")
      endif()
      if(code MATCHES "(^|[^A-Za-z0-9_.>])(${forbidden})[ \t]*\\(")
        string(APPEND problems "${name}:${number}: calls ${CMAKE_MATCH_2}(), which is the host's to call\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "The core reaches the operating system:\n${problems}")
endif()
