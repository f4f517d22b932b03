# TAVRIX_SANITIZE instruments every target of the build: "address;undefined" or "thread" (empty: none).
# Qt and DuckDB stay uninstrumented; scripts/sanitizers/ holds the suppressions for their own code.
set(TAVRIX_SANITIZE "" CACHE STRING "Sanitizers for the whole build: address;undefined, or thread")
if(TAVRIX_SANITIZE)
  if("thread" IN_LIST TAVRIX_SANITIZE AND "address" IN_LIST TAVRIX_SANITIZE)
    message(FATAL_ERROR "TAVRIX_SANITIZE: thread cannot be combined with address")
  endif()
  list(JOIN TAVRIX_SANITIZE "," tavrix_sanitize_list)
  add_compile_options(-fsanitize=${tavrix_sanitize_list} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${tavrix_sanitize_list})
  # GCC's uninitialized-use analysis misfires on instrumented code; the normal build keeps the warning.
  add_compile_options(-Wno-maybe-uninitialized)
  if("undefined" IN_LIST TAVRIX_SANITIZE)
    # A finding fails the test instead of printing and going on.
    add_compile_options(-fno-sanitize-recover=undefined)
    add_link_options(-fno-sanitize-recover=undefined)
  endif()
endif()
