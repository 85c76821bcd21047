# For the package check scripts: kq_extract_readme_example(<readme> <output>) writes the first
# C++ block under the README's "Getting started" heading to <output>, so that the clients build
# it as it stands against the installed package and run it.  A README without such a block
# stops the script: the example must not slip out of the check unnoticed.
function(kq_extract_readme_example readme output)
  file(READ ${readme} text)
  string(FIND "${text}" "\n## Getting started\n" section)
  if(section EQUAL -1)
    message(FATAL_ERROR "${readme}: no \"Getting started\" section")
  endif()
  string(SUBSTRING "${text}" ${section} -1 text)
  set(fence_open "\n```cpp\n")
  string(FIND "${text}" "${fence_open}" start)
  string(SUBSTRING "${text}" 1 -1 after_heading) # the next heading ends the section
  string(FIND "${after_heading}" "\n## " next_section)
  if(start EQUAL -1 OR (NOT next_section EQUAL -1 AND start GREATER next_section))
    message(FATAL_ERROR "${readme}: no C++ example under \"Getting started\"")
  endif()
  string(LENGTH "${fence_open}" fence_length)
  math(EXPR start "${start} + ${fence_length}")
  string(SUBSTRING "${text}" ${start} -1 text)
  string(FIND "${text}" "\n```" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${readme}: the example under \"Getting started\" never ends")
  endif()
  string(SUBSTRING "${text}" 0 ${end} example)
  file(WRITE ${output} "${example}\n")
endfunction()
