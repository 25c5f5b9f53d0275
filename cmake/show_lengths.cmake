# Measures the show's virtual length for each cost profile with a headless run of the built
# program and writes "PROFILE SECONDS" lines to OUTPUT (under a temporary name, then
# renamed). The progress line reads it to show an exact share of the show.
set(lines "")
foreach(profile 486 isa instant)
  set(timeline "${OUTPUT}.${profile}.json")
  execute_process(
    COMMAND "${QUIRN}" --headless --machine ${profile} --timeline "${timeline}"
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "measuring the show (${profile}) failed: ${errors}")
  endif()
  file(READ "${timeline}" json)
  file(REMOVE "${timeline}")
  string(JSON end GET "${json}" end)
  string(APPEND lines "${profile} ${end}\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${lines}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
