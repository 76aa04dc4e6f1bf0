# Warnings for our own targets only; third-party code keeps its own flags.
function(tarvok_warnungen ziel)
  if(MSVC)
    target_compile_options(${ziel} PRIVATE /W4 /permissive- /utf-8)
  else()
    target_compile_options(${ziel} PRIVATE -Wall -Wextra -Wpedantic)
  endif()
endfunction()
