# Run at build time (cmake -P): writes OUTPUT, a text file holding the app's build number that
# appBuildNumber() reads at run time, and touches it only when the number changed.
# BUILD_NUMBER is the build setting; empty takes the commit count of HEAD in SOURCE_DIR's git
# checkout (monotonic on main and in CI), and -1 where there is no checkout.
set(number "${BUILD_NUMBER}")
if(number STREQUAL "")
  set(number -1)
  find_program(git_program git)
  if(git_program)
    execute_process(COMMAND ${git_program} -C "${SOURCE_DIR}" rev-list --count HEAD
      OUTPUT_VARIABLE counted OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND counted MATCHES "^[0-9]+$")
      set(number ${counted})
    endif()
  endif()
endif()
# The text is kept as given; appBuildNumber() answers -1 for one that is no integer.
file(WRITE "${OUTPUT}.new" "${number}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
