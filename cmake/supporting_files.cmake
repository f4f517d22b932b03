# Packs <src_root>/supporting_files/ into supporting_files.zip next to the application target, with every
# entry below the top folder "supporting_files/".
function(tavrix_add_supporting_files target src_root)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${src_root}/supporting_files/*")
  get_target_property(out_dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  set(out "${out_dir}/supporting_files.zip")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND ${CMAKE_COMMAND} -E rm -f "${out}"
    COMMAND ${CMAKE_COMMAND} -E tar cf "${out}" --format=zip supporting_files
    WORKING_DIRECTORY "${src_root}"
    DEPENDS ${files}
    COMMENT "Packing supporting_files.zip"
    VERBATIM)
  add_custom_target(${target}_supporting_files ALL DEPENDS "${out}")
  add_dependencies(${target} ${target}_supporting_files)
  install(FILES "${out}" DESTINATION bin)
endfunction()
