# The program's start loads none of the libraries that it opens on first
# use only (libcurl, libcups and what they bring, the codec libraries, and
# the libraries of lazy stubs: libxml2, ICU, log4cplus, libjpeg, libgif):
# `sonvera --version` under the dynamic loader's library trace names none of
# them.
#   cmake -DPROGRAM=<sonvera> -P StartupLibraries.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=libs ${PROGRAM} --version
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE trace)
if(NOT result EQUAL 0 OR NOT out MATCHES "^sonvera ")
  message(FATAL_ERROR "sonvera --version failed (${result}): ${out}")
endif()
if(NOT trace MATCHES "find library=libstdc\\+\\+")
  message(FATAL_ERROR "no library trace from the dynamic loader")
endif()
foreach(library libcurl libcups libgnutls libssl libkrb5 libldap
                libfaad libfftw3f libmpg123 libmp3lame libvorbis libvorbisenc libvorbisfile
                libxml2 libicuuc libicui18n libicudata liblog4cplus libjpeg libgif)
  if(trace MATCHES "find library=${library}[.-]")
    message(FATAL_ERROR "the program's start loads ${library}")
  endif()
endforeach()
