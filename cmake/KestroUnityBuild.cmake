# Batch compiles (the ci preset): a target's files compile eight to a unit, since most of a unit's
# time goes to the same headers and template instantiations. Names at namespace scope, anonymous
# ones included, must then differ between the files of one target.
function(kestro_unity_build target)
  if(KESTRO_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A batch includes its files, so GCC takes their anonymous types for a header's.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
