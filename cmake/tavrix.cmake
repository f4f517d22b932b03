# Shared settings for the project's own targets.
function(tavrix_target_options target)
  target_compile_definitions(${target} PRIVATE QT_DISABLE_DEPRECATED_BEFORE=0x060000)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
  if(TAVRIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Every tests/<folder>/tst_<name>.cpp is one test executable; tests/<folder>/common/*.cpp and
# tests/common/*.cpp are linked into each executable of that folder.
function(tavrix_add_tests folder)
  cmake_parse_arguments(ARG "" "SUPPORT" "LIBS" ${ARGN})
  if(NOT ARG_SUPPORT)
    set(ARG_SUPPORT tavrix_test_support)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/tst_*.cpp")
  file(GLOB helpers CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/common/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/common/*.h"
    "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.qrc")
  foreach(src IN LISTS tests)
    get_filename_component(name "${src}" NAME_WE)
    string(REPLACE "/" "_" prefix "${folder}")
    set(exe "${prefix}_${name}")
    add_executable(${exe} "${src}" ${helpers})
    tavrix_target_options(${exe})
    target_include_directories(${exe} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/${folder}")
    target_link_libraries(${exe} PRIVATE ${ARG_SUPPORT} ${ARG_LIBS} Qt6::Test)
    add_test(NAME ${exe} COMMAND "${CMAKE_SOURCE_DIR}/tests/run_isolated.sh" $<TARGET_FILE:${exe}>)
    set_tests_properties(${exe} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVRIX_SIM_EXE=$<TARGET_FILE_DIR:tavrix>/tavrix-sim")
  endforeach()
endfunction()
