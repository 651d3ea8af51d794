# Batch compiles (the ci preset): a target's files compile KESTRO_UNITY_BATCH_SIZE to a unit, since
# most of a unit's time goes to the same headers and template instantiations. Names at namespace
# scope, anonymous ones and file-scope `using namespace` included, must then differ between the
# files of one target; a batch size of 0 (one unit a target) shows every clash at once.
function(kestro_unity_build target)
  if(KESTRO_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KESTRO_UNITY_BATCH_SIZE})
    # A batch includes its files, so GCC takes their anonymous types for a header's.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()
