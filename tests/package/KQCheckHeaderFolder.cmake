# kq_check_header_folder(<prefix>): the installed tree under <prefix> holds the public headers in
# include/kqstringarray/ and nothing of ours loose in include/ itself, where other packages'
# headers of the same names could lie.  (The clients then build with #include "KQStringArray.h",
# which shows that the CMake targets and the pkg-config file put the folder on the include path.)
function(kq_check_header_folder prefix)
  foreach(header IN ITEMS KQStringArray.h KQPtrArray.h KQArrayIterator.h KQObject.h
                          KQLockStorage.h KQResultCodes.h KQStringArrayC.h
                          KQStringArrayVersion.h KQString.h
                          KQError.h KQStringArray_export.h KQString_export.h CKQError_export.h)
    if(NOT EXISTS ${prefix}/include/kqstringarray/${header})
      message(FATAL_ERROR "${header} is not installed in ${prefix}/include/kqstringarray/")
    endif()
  endforeach()
  file(GLOB loose LIST_DIRECTORIES false ${prefix}/include/*)
  if(loose)
    message(FATAL_ERROR "files loose in ${prefix}/include: ${loose}")
  endif()
endfunction()
