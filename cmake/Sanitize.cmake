# DEXIL_SANITIZE builds every target, tests and tools included, with
# AddressSanitizer and UndefinedBehaviorSanitizer. Any report stops the
# program, so a test that meets one fails instead of carrying on.
option(DEXIL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(DEXIL_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "DEXIL_SANITIZE needs g++ or clang++, not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  set(DEXIL_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                           -fno-omit-frame-pointer)
  add_compile_options(${DEXIL_SANITIZE_FLAGS})
  add_link_options(${DEXIL_SANITIZE_FLAGS})
endif()
