# Profile-guided optimisation with g++, used by `make release` only (scripts/profile-training.sh
# drives both steps; what it buys, measured: bench/README.md):
#   -DVELLAMOR_PROFILE=GENERATE  instrumented build; running it writes its profile into
#                                VELLAMOR_PROFILE_DIR
#   -DVELLAMOR_PROFILE=USE       optimised with that profile
# A run spends its time in a few thousand instructions a record spread over the engine, the data
# set and the run's rules; laid out and inlined as the profile shows, they run markedly faster.
# The profile's file names are those of the objects relative to the build folder, so the
# instrumented build in one folder trains the optimised build in another.
set(VELLAMOR_PROFILE OFF CACHE STRING "Profile-guided optimisation: OFF, GENERATE or USE")
set_property(CACHE VELLAMOR_PROFILE PROPERTY STRINGS OFF GENERATE USE)
set(VELLAMOR_PROFILE_DIR "" CACHE PATH "Where the profile is written (GENERATE) or read (USE)")

if(VELLAMOR_PROFILE STREQUAL "OFF")
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  message(FATAL_ERROR "VELLAMOR_PROFILE needs g++, not ${CMAKE_CXX_COMPILER_ID}")
endif()
# g++ reads a relative profile folder from the folder of each object, and a profile it does not
# find it passes over in silence (-Wno-missing-profile below): the folder must be absolute and,
# for USE, hold a profile.
if(NOT IS_ABSOLUTE "${VELLAMOR_PROFILE_DIR}")
  message(FATAL_ERROR "VELLAMOR_PROFILE=${VELLAMOR_PROFILE} needs an absolute VELLAMOR_PROFILE_DIR, "
                      "not \"${VELLAMOR_PROFILE_DIR}\"")
endif()
if(VELLAMOR_PROFILE STREQUAL "USE" AND NOT IS_DIRECTORY "${VELLAMOR_PROFILE_DIR}")
  message(FATAL_ERROR "No profile in ${VELLAMOR_PROFILE_DIR} (scripts/profile-training.sh)")
endif()

set(profile_files -fprofile-dir=${VELLAMOR_PROFILE_DIR} -fprofile-prefix-path=${CMAKE_BINARY_DIR})
if(VELLAMOR_PROFILE STREQUAL "GENERATE")
  # Atomic counters: the run's log is written on a thread of its own.
  add_compile_options(-fprofile-generate -fprofile-update=atomic ${profile_files})
  add_link_options(-fprofile-generate)
elseif(VELLAMOR_PROFILE STREQUAL "USE")
  # Code the training does not reach (the window, the tests) is optimised as without a profile;
  # objects that only the test build has get none. The sources that moc generates include our
  # headers through the build folder's own path, which differs between the two builds, so their
  # inline functions do not match their profile and are optimised without it (the training runs
  # before every build, so sources and profile never differ otherwise).
  add_compile_options(-fprofile-use -fprofile-partial-training ${profile_files}
                      -Wno-missing-profile -Wno-coverage-mismatch)
  # With the profile, link-time optimisation inlines the hot calls between the files of a layer
  # too (a run's record passes through some eighty small functions).
  include(CheckIPOSupported)
  check_ipo_supported(RESULT link_time_optimisation OUTPUT why_not)
  if(link_time_optimisation)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  else()
    message(STATUS "No link-time optimisation: ${why_not}")
  endif()
else()
  message(FATAL_ERROR "VELLAMOR_PROFILE must be OFF, GENERATE or USE, not ${VELLAMOR_PROFILE}")
endif()
